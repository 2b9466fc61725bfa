// The graphic cells of the Details mode over either back end: a logo chosen in the "Graphic
// value" dialog from a subject's cell on the subjects page and from the job's and a folder's
// rows of the list under the tree is stored, shown by its file name and read again; "&Empty"
// clears it; a logo two objects share stays for the other. The list refuses a text that is no
// value of its field's type and keeps the stored value. The dialog's buttons are clicked as a
// user would.
#pragma once

#include "PagesTestSupport.h"

#include "platform/com/Date.h"
#include "platform/engine/Engine.h"
#include "plenwick/details/pages/GraphicCellEdit.h"
#include "plenwick/details/pages/OtherDetailsView.h"
#include "plenwick/details/values/DetailValues.h"
#include "shared/design/dialogs/GraphicDlg.h"
#include "shared/testsupport/TestBitmaps.h"
#include "shared/window/Clipboard.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

template <class Base> class GraphicCellsTest : public Base
{
protected:
    using Base::dir;
    using Base::doc;
    using Base::page;

    GraphicCellsTest() { jvxImage::RegisterEngineClasses(); }
    ~GraphicCellsTest() override
    {
        SetGraphicDialogRunner({});
        CGraphicDlg::SetFileChooser({});
    }

    /// A 24 x 16 BMP file in the test's folder.
    QString LogoFile(const QString& name, uint8_t shade)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testsupport::BmpFile(24, 16, shade));
        return path;
    }

    /// The next dialog chooses `path` with "&Select file ..." and ends with OK; an empty path
    /// clicks "&Empty" instead. `opened` gets the reference text the dialog started with.
    void NextDialogChooses(const QString& path, QString* opened = nullptr)
    {
        CGraphicDlg::SetFileChooser(
            [path](QWidget*, const QString&, const QString&, QString& chosen)
            {
                chosen = path;
                return true;
            });
        SetGraphicDialogRunner(
            [path, opened](CGraphicDlg& dialog)
            {
                if (opened)
                    *opened = dialog.ReferenceText()->text();
                EXPECT_FALSE(dialog.Button(IDOK)->isEnabled());
                dialog.Button(path.isEmpty() ? CGraphicDlg::IDC_EMPTY : CGraphicDlg::IDC_SELECT_FILE)
                    ->click();
                EXPECT_TRUE(dialog.Button(IDOK)->isEnabled());
                dialog.Button(IDOK)->click();
                return dialog.result() == QDialog::Accepted ? IDOK : IDCANCEL;
            });
    }

    /// Adds a graphic field "Logo" to the subjects', the folders' and the job's fields; their
    /// keys (the back end may give its own).
    void AddLogoFields()
    {
        DetailsField logo;
        logo.scope = 2;
        logo.name = QStringLiteral("Logo");
        logo.type = DetailFieldGraphic;
        DetailsFields subjectFields = doc->GetSubjectFields();
        subjectFields.Add(logo);
        doc->SetSubjectFields(subjectFields);
        subjectLogo = doc->GetSubjectFields().GetFieldByName(logo.name).key;
        DetailsFields folderFields = doc->GetFolderFields();
        folderFields.Add(logo);
        doc->SetFolderFields(folderFields);
        folderLogo = doc->GetFolderFields().GetFieldByName(logo.name).key;
        DetailsFields fileFields = doc->GetFileFields();
        fileFields.Add(logo);
        doc->SetFileFields(fileFields);
        fileLogo = doc->GetFileFields().GetFieldByName(logo.name).key;
        ASSERT_FALSE(subjectLogo.isEmpty());
        ASSERT_FALSE(folderLogo.isEmpty());
        ASSERT_FALSE(fileLogo.isEmpty());
    }

    /// A user opens the graphic cell: the cell gets the focus and the space bar is pressed.
    void OpenCell(CGridCtrl& grid, int row, int col)
    {
        grid.setFocus();
        grid.SetFocusCell(row, col);
        ProcessEvents();
        SendKey(&grid, Qt::Key_Space);
        ProcessEvents();
    }

    COtherDetailsView& List()
    {
        if (!list)
        {
            list = std::make_unique<COtherDetailsView>(*doc, this->Host(300, 300));
            EXPECT_TRUE(list->Create());
            list->setGeometry(0, 0, 300, 300);
            list->show();
            ProcessEvents();
        }
        return *list;
    }
    /// The list's row of the field named `name`.
    int ListRow(const QString& name)
    {
        CGridCtrl& grid = List().Grid();
        for (int row = List().FirstFieldRow(); row >= 0 && row < grid.GetRowCount(); ++row)
            if (grid.GetItemText(row, 1) == name)
                return row;
        return -1;
    }

    /// The subjects page and the list: set, shown, kept when shared, cleared.
    void SetAndClearLogos()
    {
        AddLogoFields();
        if (this->HasFatalFailure())
            return;
        this->OpenView();
        const QString crest = LogoFile(QStringLiteral("crest.bmp"), 40);
        CGridCtrl& grid = page->Grid();
        const int col = this->Col(subjectLogo);
        ASSERT_GT(col, 0);

        // Two subjects get the same logo through their cells: the job keeps one graphic.
        for (int n : {1, 2})
        {
            NextDialogChooses(crest);
            OpenCell(grid, this->RowOfSubject(n), col);
            EXPECT_EQ(grid.GetItemText(this->RowOfSubject(n), col), QStringLiteral(".../crest.bmp"));
        }
        const QString key = VariantToText(doc->GetSubjectDetails(this->subjects[1]).GetValue(subjectLogo));
        ASSERT_FALSE(key.isEmpty());
        // A text pasted or cut there would name no graphic: the cell takes neither.
        SetClipboardText(QStringLiteral(".../other.bmp"));
        grid.SetFocusCell(this->RowOfSubject(1), col);
        page->Paste();
        page->Cut();
        EXPECT_EQ(grid.GetItemText(this->RowOfSubject(1), col), QStringLiteral(".../crest.bmp"));
        EXPECT_EQ(VariantToText(doc->GetSubjectDetails(this->subjects[1]).GetValue(subjectLogo)), key);
        EXPECT_EQ(VariantToText(doc->GetSubjectDetails(this->subjects[2]).GetValue(subjectLogo)), key);
        const GraphicValue stored = doc->GetGraphic(key, 0);
        ASSERT_EQ(stored.GetKind(), GraphicValue::kBitmap);
        EXPECT_EQ(testsupport::SizeOf(stored.Bitmap()), std::make_pair(LONG(24), LONG(16)));
        EXPECT_EQ(doc->GetGraphicSource(key), crest);

        // The dialog opens on what the cell holds; emptied, the subject's value goes, and the
        // logo the other subject still shows stays in the job.
        QString opened;
        NextDialogChooses(QString(), &opened);
        OpenCell(grid, this->RowOfSubject(1), col);
        EXPECT_EQ(opened, crest);
        EXPECT_EQ(doc->GetSubjectDetails(this->subjects[1]).GetValue(subjectLogo).vt, VT_EMPTY);
        EXPECT_EQ(grid.GetItemText(this->RowOfSubject(1), col), QString());
        EXPECT_EQ(doc->GetGraphic(key, 0).GetKind(), GraphicValue::kBitmap);
        EXPECT_TRUE(doc->GetGraphics().contains(key));

        // The job's row and a folder's row of the list under the tree.
        const QString badge = LogoFile(QStringLiteral("badge.bmp"), 90);
        List().ShowJob();
        NextDialogChooses(badge);
        OpenCell(List().Grid(), ListRow(QStringLiteral("Logo")), 2);
        EXPECT_EQ(List().Grid().GetItemText(ListRow(QStringLiteral("Logo")), 2),
                  QStringLiteral(".../badge.bmp"));
        const QString jobKey = VariantToText(doc->GetFileDetails().GetValue(fileLogo));
        ASSERT_FALSE(jobKey.isEmpty());
        EXPECT_EQ(doc->GetGraphicSource(jobKey), badge);
        // The list's own paste over the logo leaves it and its text.
        SetClipboardText(QStringLiteral(".../other.bmp"));
        SetGraphicDialogRunner([](CGraphicDlg&) { return IDCANCEL; });
        List().Grid().SetFocusCell(ListRow(QStringLiteral("Logo")), 2);
        List().Grid().OnEditPaste();
        EXPECT_EQ(VariantToText(doc->GetFileDetails().GetValue(fileLogo)), jobKey);
        EXPECT_EQ(List().Grid().GetItemText(ListRow(QStringLiteral("Logo")), 2),
                  QStringLiteral(".../badge.bmp"));
        List().ShowFolder(this->classA);
        NextDialogChooses(crest);
        OpenCell(List().Grid(), ListRow(QStringLiteral("Logo")), 2);
        EXPECT_EQ(VariantToText(doc->GetFolderDetails(this->classA).GetValue(folderLogo)), key);

        // Cancel changes nothing.
        SetGraphicDialogRunner(
            [](CGraphicDlg& dialog)
            {
                dialog.Button(CGraphicDlg::IDC_EMPTY)->click();
                dialog.Button(IDCANCEL)->click();
                return IDCANCEL;
            });
        OpenCell(List().Grid(), ListRow(QStringLiteral("Logo")), 2);
        EXPECT_EQ(VariantToText(doc->GetFolderDetails(this->classA).GetValue(folderLogo)), key);

        // The last subject's copy emptied while the folder still names the logo: it stays; the
        // job's own logo, named nowhere else, goes with its value.
        NextDialogChooses(QString());
        OpenCell(grid, this->RowOfSubject(2), col);
        EXPECT_TRUE(doc->GetGraphics().contains(key));
        List().ShowJob();
        NextDialogChooses(QString());
        OpenCell(List().Grid(), ListRow(QStringLiteral("Logo")), 2);
        EXPECT_EQ(doc->GetFileDetails().GetValue(fileLogo).vt, VT_EMPTY);
        EXPECT_EQ(List().Grid().GetItemText(ListRow(QStringLiteral("Logo")), 2), QString());
        EXPECT_FALSE(doc->GetGraphics().contains(jobKey) && doc->GetBackEndType() == BackEndJobFile);
    }

    /// The list under the tree refuses a date that does not exist and a word in a number field.
    void ListRefusesWrongTypes()
    {
        DetailsFields fields = doc->GetFolderFields();
        for (const auto& [name, type] : {std::pair{QStringLiteral("Taken"), DetailFieldDate},
                                         std::pair{QStringLiteral("Pupils"), DetailFieldInteger}})
        {
            DetailsField field;
            field.scope = 2;
            field.name = name;
            field.type = type;
            fields.Add(field);
        }
        doc->SetFolderFields(fields);
        const DetailsFields stored = doc->GetFolderFields();
        const QString taken = stored.GetFieldByName(QStringLiteral("Taken")).key;
        const QString pupils = stored.GetFieldByName(QStringLiteral("Pupils")).key;
        DetailsValues values;
        DATE date = 0;
        ASSERT_TRUE(DateFromParts(2020, 3, 14, 0, 0, 0, date));
        values.SetValue(taken, Variant(date, VT_DATE));
        values.SetValue(pupils, Variant(LONG(28)));
        doc->SetFolderDetails(this->classA, values);
        List().ShowFolder(this->classA);
        CGridCtrl& grid = List().Grid();
        const QString shownDate = grid.GetItemText(ListRow(QStringLiteral("Taken")), 2);

        struct Case
        {
            const char* field;
            const char* text;
            bool pasted;
        };
        for (const Case& c : {Case{"Taken", "31/02/2020", false}, Case{"Taken", "soon", false},
                              Case{"Taken", "31/02/2020", true}, Case{"Pupils", "twelve", true}})
        {
            SCOPED_TRACE(c.text);
            const int row = ListRow(QString::fromLatin1(c.field));
            this->ui.ExpectMessageBox(IDOK, QStringLiteral("Type mismatch."));
            grid.setFocus();
            grid.SetFocusCell(row, 2);
            ProcessEvents();
            if (c.pasted)
            {
                SetClipboardText(QString::fromLatin1(c.text));
                grid.OnEditPaste();
            }
            else
            {
                ASSERT_TRUE(grid.EditFocusCell());
                ProcessEvents();
                QWidget* editor = grid.FocusedEditor();
                ASSERT_NE(editor, nullptr);
                if (auto* edit = qobject_cast<QLineEdit*>(editor))
                    edit->selectAll();
                TypeText(editor, QString::fromLatin1(c.text));
                SendKey(editor, Qt::Key_Return);
            }
            ProcessEvents();
            this->ui.Verify();
            const DetailsValues now = doc->GetFolderDetails(this->classA);
            EXPECT_EQ(now.GetValue(taken).vt, VT_DATE);
            EXPECT_EQ(now.GetValue(taken).date, date);
            EXPECT_EQ(now.GetValue(pupils).vt, VT_I4);
            EXPECT_EQ(now.GetValue(pupils).lVal, 28);
        }
        EXPECT_EQ(grid.GetItemText(ListRow(QStringLiteral("Taken")), 2), shownDate);
        EXPECT_EQ(grid.GetItemText(ListRow(QStringLiteral("Pupils")), 2), QStringLiteral("28"));

        // A good number is still stored.
        const int row = ListRow(QStringLiteral("Pupils"));
        grid.SetItemText(row, 2, QStringLiteral("31"));
        grid.SetModified(true, row, 2);
        List().OnEndEdit(row, 2);
        EXPECT_EQ(VariantToText(doc->GetFolderDetails(this->classA).GetValue(pupils)), QStringLiteral("31"));
    }

    void TearDown() override
    {
        list.reset();
        Base::TearDown();
    }

    QString subjectLogo, folderLogo, fileLogo;
    std::unique_ptr<COtherDetailsView> list;
};
