/*
 * Builds the five pages of the options sheet and moves values between their widgets and the
 * options. OnInitPage loads the widgets and OnOK stores them, so a page must be initialised before
 * its OnOK runs. The general and image pages work on the sheet's copy, whereas the folder and job
 * type pages read and write the program's options directly. The default page differs again: each
 * of its buttons changes the defaults for new files at once, so cancelling the sheet does not undo
 * that.
 */
#include "plenwick/app/dialogs/OptionsPages.h"

#include "plenwick/app/dialogs/OptionsDlg.h"
#include "plenwick/app/dialogs/PathListEditor.h"
#include "plenwick/app/dialogs/ViewSizeText.h"
#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/DetailsSetup.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/JobFileDialog.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace
{
// Names the widget from prefix and number, so "radio" and 1301 give "radio1301", and returns it
// with its own type so that the call can wrap a constructor.
template <class T> T* Named(T* widget, const char* prefix, int id)
{
    widget->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(id));
    return widget;
}

QRadioButton* Radio(const QString& text, int id, QWidget* parent)
{
    return Named(new QRadioButton(text, parent), "radio", id);
}

QCheckBox* Check(const QString& text, int id, QWidget* parent)
{
    return Named(new QCheckBox(text, parent), "check", id);
}

QPushButton* Button(const QString& text, int id, QWidget* parent)
{
    auto* button = Named(new QPushButton(text, parent), "button", id);
    // In a dialog Qt makes push buttons auto-default, so Enter in an edit field could press one of
    // these; this turns that off.
    button->setAutoDefault(false);
    return button;
}

// Opens a job file for reading in a document of its own; null (the error reported) when it
// cannot be opened. The document is deleted with the pointer.
std::unique_ptr<CTheDocument> OpenTemporaryJob(const QString& title)
{
    QString path;
    // Cancelling the file dialog also gives null, so callers simply stop on null and show no
    // message of their own.
    if (!RunJobFileDialog(title, false, path))
        return nullptr;
    try
    {
        auto job = std::make_unique<CTheDocument>(BackEndJobFile);
        if (!job->OpenFile(path, 6))
            return nullptr;
        return job;
    }
    catch (...)
    {
        ReportCurrentException();
        return nullptr;
    }
}
} // namespace

// ---- General

COptionsGeneralPpg::COptionsGeneralPpg(COptionsDlg& sheet)
    : CPropertyPage(QStringLiteral("General")), m_sheet(sheet)
{
    setObjectName(QStringLiteral("dialog190"));
    auto* layout = new QVBoxLayout(this);

    auto* units = new QGroupBox(QStringLiteral("Units"), this);
    auto* unitsLayout = new QHBoxLayout(units);
    // Qt makes radio buttons exclusive among those with the same parent. The unit and thumbnail
    // pairs therefore need their own group boxes as parents; with the page as parent, choosing a
    // unit would clear the thumbnail choice.
    m_inches = Radio(QStringLiteral("&Imperial (inch)"), 1301, units);
    m_millimetres = Radio(QStringLiteral("&Metric (mm)"), 1302, units);
    unitsLayout->addWidget(m_inches);
    unitsLayout->addWidget(m_millimetres);
    layout->addWidget(units);

    auto* view = new QGroupBox(QStringLiteral("Size when viewing pages is"), this);
    auto* viewLayout = new QGridLayout(view);
    m_width = Named(new QLineEdit(view), "edit", 1307);
    m_height = Named(new QLineEdit(view), "edit", 1306);
    auto* widthLabel = new QLabel(QStringLiteral("&width"), view);
    widthLabel->setBuddy(m_width);
    auto* heightLabel = new QLabel(QStringLiteral("&height"), view);
    heightLabel->setBuddy(m_height);
    viewLayout->addWidget(widthLabel, 0, 0);
    viewLayout->addWidget(m_width, 0, 1);
    viewLayout->addWidget(heightLabel, 0, 2);
    viewLayout->addWidget(m_height, 0, 3);
    layout->addWidget(view);

    auto* editorLabel = new QLabel(QStringLiteral("Image &editing application (program file)"), this);
    m_editor = Named(new QLineEdit(this), "edit", 1303);
    editorLabel->setBuddy(m_editor);
    auto* browse = Button(QStringLiteral("..."), 1305, this);
    auto* editorRow = new QHBoxLayout;
    editorRow->addWidget(m_editor);
    editorRow->addWidget(browse);
    layout->addWidget(editorLabel);
    layout->addLayout(editorRow);

    auto* scaling = new QGroupBox(QStringLiteral("When importing/refreshing image thumbnails"), this);
    auto* scalingLayout = new QVBoxLayout(scaling);
    m_resize = Radio(QStringLiteral("&Resize (faster)"), 1312, scaling);
    m_resample = Radio(QStringLiteral("Re&sample (better quality)"), 1313, scaling);
    scalingLayout->addWidget(m_resize);
    scalingLayout->addWidget(m_resample);
    layout->addWidget(scaling);
    layout->addStretch();

    // Qt emits clicked for user clicks but not for setChecked, so loading the page in OnInitPage
    // does not set off a unit conversion.
    connect(m_inches, &QRadioButton::clicked, this, [this] { OnUnits(false); });
    connect(m_millimetres, &QRadioButton::clicked, this, [this] { OnUnits(true); });
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void COptionsGeneralPpg::OnInitPage()
{
    const Options& copy = m_sheet.Copy();
    // Records the unit in which the two size fields are written. OnUnits and OnOK parse the text
    // by this flag, so it must change together with the text.
    m_shownInMillimetres = copy.units;
    (copy.units ? m_millimetres : m_inches)->setChecked(true);
    m_editor->setText(copy.imageEditor);
    (GetFastResize() ? m_resize : m_resample)->setChecked(true);
    m_width->setText(FormatViewSize(copy.viewWidth, copy.units));
    m_height->setText(FormatViewSize(copy.viewHeight, copy.units));
}

// Converts the size fields when the other unit is chosen. Clicking the unit already shown returns
// early, so the typed text is not parsed and rewritten for nothing.
void COptionsGeneralPpg::OnUnits(bool millimetres)
{
    if (millimetres == m_shownInMillimetres)
        return;
    // Both fields are read in the old unit before the flag changes. With the flag changed first,
    // 254 typed as millimetres would be read as 254 inches.
    const float width = ReadViewSize(m_width->text(), m_shownInMillimetres);
    const float height = ReadViewSize(m_height->text(), m_shownInMillimetres);
    m_shownInMillimetres = millimetres;
    m_width->setText(FormatViewSize(width, millimetres));
    m_height->setText(FormatViewSize(height, millimetres));
}

// The chosen path goes into the edit field and reaches the sheet's copy in OnOK; if the chooser
// returns false, the field keeps its text.
void COptionsGeneralPpg::OnBrowse()
{
    // Programs on this system have no common extension: the filter shows every file.
    QString path = m_editor->text();
    if (GetUiServices().ChooseFile(false, QStringLiteral("Image Editing Application"),
                                   QStringLiteral("Application Files (*)|*||"), QString(), path))
        m_editor->setText(path);
}

// Stores the page in the sheet's copy, apart from the thumbnail choice, which takes effect at
// once. The size text is parsed by m_shownInMillimetres, the unit it was written in.
void COptionsGeneralPpg::OnOK()
{
    Options& copy = m_sheet.Copy();
    copy.units = m_millimetres->isChecked();
    const float width = ReadViewSize(m_width->text(), m_shownInMillimetres);
    const float height = ReadViewSize(m_height->text(), m_shownInMillimetres);
    // The editor and the thumbnail choice are kept even when the view size is refused.
    copy.imageEditor = m_editor->text();
    SetFastResize(m_resize->isChecked());
    // The two sizes are stored as a pair or not at all. A width of 0 with a height of 200 beeps,
    // focuses the width field and leaves both earlier values in the copy; when both are bad, the
    // width is reported first.
    if (width <= 0.0f)
    {
        GetUiServices().MessageBeep(MB_OK);
        m_width->setFocus();
    }
    else if (height <= 0.0f)
    {
        GetUiServices().MessageBeep(MB_OK);
        m_height->setFocus();
    }
    else
    {
        copy.viewWidth = width;
        copy.viewHeight = height;
    }
    CPropertyPage::OnOK();
}

// ---- ZQB Default

COptionsDefaultPpg::COptionsDefaultPpg(COptionsDlg& sheet)
    : CPropertyPage(QStringLiteral("ZQB Default")), m_sheet(sheet)
{
    setObjectName(QStringLiteral("dialog189"));
    auto* layout = new QVBoxLayout(this);
    auto* text =
        new QLabel(QStringLiteral("These are the default values that are assigned to newly created ZQB files "
                                  "(with no workspace). You may edit them or import them from an existing "
                                  "file."),
                   this);
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* ratios = new QGroupBox(QStringLiteral("Aspect ratio && head guides"), this);
    auto* ratiosLayout = new QHBoxLayout(ratios);
    auto* editRatios = Button(QStringLiteral("Edit"), 1308, ratios);
    auto* importRatios = Button(QStringLiteral("Import from file"), 1309, ratios);
    ratiosLayout->addWidget(editRatios);
    ratiosLayout->addWidget(importRatios);
    layout->addWidget(ratios);

    auto* fields = new QGroupBox(QStringLiteral("Details Fields"), this);
    auto* fieldsLayout = new QHBoxLayout(fields);
    auto* editFields = Button(QStringLiteral("Edit"), 3060, fields);
    auto* importFields = Button(QStringLiteral("Import from file"), 3061, fields);
    fieldsLayout->addWidget(editFields);
    fieldsLayout->addWidget(importFields);
    layout->addWidget(fields);
    layout->addStretch();

    // The hook is looked up once, while the page is built, so it must be set before the sheet is
    // created for the button to be enabled.
    editFields->setEnabled(bool(GetOptionsDialogHooks().editDefaultDetailFields));
    connect(editRatios, &QPushButton::clicked, this, [this] { OnEditAspectRatios(); });
    connect(importRatios, &QPushButton::clicked, this, [this] { OnImportAspectRatios(); });
    connect(editFields, &QPushButton::clicked, this, [this] { OnEditDetailFields(); });
    connect(importFields, &QPushButton::clicked, this, [this] { OnImportDetailFields(); });
}

void COptionsDefaultPpg::OnEditAspectRatios()
{
    // The editor works on a local list, so leaving it without accepting changes neither the
    // defaults in memory nor the saved ones.
    AspectRatios list = GetDefaultAspectRatios();
    if (!list.Edit(&m_sheet))
        return;
    GetDefaultAspectRatios() = list;
    GetDefaultAspectRatios().Save();
}

// Replaces the whole default list with the one from a chosen file and saves it. The temporary
// document is closed when the function returns.
void COptionsDefaultPpg::OnImportAspectRatios()
{
    const std::unique_ptr<CTheDocument> job = OpenTemporaryJob(QStringLiteral("Import aspect ratios from"));
    if (!job)
        return;
    try
    {
        // Read into a local first: if the read throws, the present defaults are still untouched
        // when the error is reported.
        const AspectRatios list = job->GetAspectRatios(-2);
        GetDefaultAspectRatios() = list;
        GetDefaultAspectRatios().Save();
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

void COptionsDefaultPpg::OnEditDetailFields()
{
    // Calling an empty std::function throws, and this method is public, so the hook is tested here
    // as well as on the button. Its result is not needed, as nothing on this page shows the
    // fields.
    if (const auto& edit = GetOptionsDialogHooks().editDefaultDetailFields)
        edit(&m_sheet);
}

void COptionsDefaultPpg::OnImportDetailFields()
{
    const std::unique_ptr<CTheDocument> job = OpenTemporaryJob(QStringLiteral("Import detail fields from"));
    if (!job)
        return;
    try
    {
        // Starts from the present setup and replaces its file fields alone, so the other parts of
        // the default setup survive the import.
        DetailsSetup setup = GetDefaultDetailsSetup();
        setup.fileFields = job->GetFileFields();
        SetDefaultDetailsSetup(setup);
    }
    catch (...)
    {
        ReportCurrentException();
    }
}

// ---- ZQB Paths

COptionsPathsPpg::COptionsPathsPpg(COptionsDlg& sheet)
    : CPropertyPage(QStringLiteral("ZQB Paths")), m_sheet(sheet)
{
    setObjectName(QStringLiteral("dialog571"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = Named(new QTabWidget(this), "tab", 3068);
    layout->addWidget(m_tabs);
}

// Builds one editor per folder list, taken from the program's options. The order images, graphics,
// designs ties together the list, the title and the slot in m_editors, and OnOK relies on the same
// order to write each list back.
void COptionsPathsPpg::OnInitPage()
{
    const PathLists& paths = GetOptions().paths;
    const QStringList* lists[] = {&paths.images, &paths.graphics, &paths.designs};
    const QString titles[] = {QStringLiteral("Image Files"), QStringLiteral("Graphic Files"),
                              QStringLiteral("Template Files")};
    // QTabWidget::clear removes the tabs but does not delete their widgets, so the loop deletes
    // each old editor itself. On the first run the slots are null and the delete does nothing.
    m_tabs->clear();
    for (size_t i = 0; i < m_editors.size(); ++i)
    {
        delete m_editors[i];
        m_editors[i] = new COptionsPathsPpgDlg(*lists[i], m_tabs);
        m_tabs->addTab(m_editors[i], titles[i]);
    }
}

// Writes the edited lists straight into the program's options. EditOptions compares the template
// folders with its earlier snapshot to decide on a rescan, so that snapshot must be taken before
// this runs.
void COptionsPathsPpg::OnOK()
{
    PathLists& paths = GetOptions().paths;
    QStringList* lists[] = {&paths.images, &paths.graphics, &paths.designs};
    for (size_t i = 0; i < m_editors.size(); ++i)
    {
        // A slot is null until OnInitPage has run; skipping it keeps the stored list instead of
        // failing or emptying it.
        if (!m_editors[i])
            continue;
        const QStringList edited = m_editors[i]->Paths();
        if (!PathListsEqual(edited, *lists[i]))
            *lists[i] = edited;
    }
    CPropertyPage::OnOK();
}

// ---- Image Correct

int COptionsImageCorrectPpg::KeyListId(int index)
{
    // The numbers do not follow the key order: index 9 gives 3674, but 10 gives 3663 and 12 gives
    // 3675. The index is not checked and must lie from 0 to 14.
    static constexpr int ids[Options::KeypadKeyCount] = {3665, 3666, 3667, 3668, 3669, 3670, 3671, 3672,
                                                         3673, 3674, 3663, 3664, 3675, 3676, 3677};
    return ids[index];
}

COptionsImageCorrectPpg::COptionsImageCorrectPpg(COptionsDlg& sheet)
    : CPropertyPage(QStringLiteral("Image Correct")), m_sheet(sheet)
{
    setObjectName(QStringLiteral("dialog746"));
    auto* layout = new QVBoxLayout(this);
    m_arrowKeys = Check(QStringLiteral("&Arrow keys always select images"), 3661, this);
    m_plusMinus = Check(QStringLiteral("Show +/- &buttons"), 3686, this);
    m_numericKeyboard = Check(QStringLiteral("Use numberic &keyboard to color correct"), 3662, this);
    layout->addWidget(m_arrowKeys);
    layout->addWidget(m_plusMinus);
    layout->addWidget(m_numericKeyboard);

    // The position in this table is the number stored in keypadActions: "--" is 0, "+R" is 1 and
    // "-Sat." is 12. Moving an entry would change the meaning of stored options. The key names
    // below are likewise in the order of keypadActions.
    static const char* const actions[] = {"--",    "+R",    "-R",    "+G",    "-G",    "+B",   "-B",
                                          "+Int.", "-Int.", "+Con.", "-Con.", "+Sat.", "-Sat."};
    static const char* const keyNames[Options::KeypadKeyCount] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                                                  "8", "9", "/", "*", "-", "+", "."};
    auto* keys = new QGridLayout;
    for (int i = 0; i < Options::KeypadKeyCount; ++i)
    {
        auto* list = Named(new QComboBox(this), "combo", KeyListId(i));
        for (const char* action : actions)
            list->addItem(QString::fromLatin1(action));
        m_keys[size_t(i)] = list;
        // Five keys per row, each taking a label column and a list column. Key 7 lands in row 1
        // with its label in column 4 and its list in column 5.
        keys->addWidget(new QLabel(QString::fromLatin1(keyNames[i]), this), i / 5, (i % 5) * 2);
        keys->addWidget(list, i / 5, (i % 5) * 2 + 1);
    }
    layout->addLayout(keys);
    m_digitalInput = Check(QStringLiteral("Use Kodak &Digital Input Module"), 3708, this);
    m_faceDetection = Check(QStringLiteral("Use &face detection"), 3729, this);
    // How the image cells show names and crop frames.
    m_fileExtensions = Check(QStringLiteral("Show file name e&xtensions"), 3730, this);
    m_solidFrames = Check(QStringLiteral("Draw crop frames with &solid lines"), 3731, this);
    layout->addWidget(m_digitalInput);
    layout->addWidget(m_faceDetection);
    layout->addWidget(m_fileExtensions);
    layout->addWidget(m_solidFrames);
    layout->addStretch();

    connect(m_numericKeyboard, &QCheckBox::clicked, this, [this] { EnableKeyLists(); });
}

// Disabled lists keep their selection and OnOK still stores them, so switching the keyboard
// correction off does not lose the key assignments.
void COptionsImageCorrectPpg::EnableKeyLists()
{
    for (QComboBox* list : m_keys)
        list->setEnabled(m_numericKeyboard->isChecked());
}

void COptionsImageCorrectPpg::OnInitPage()
{
    const Options& copy = m_sheet.Copy();
    m_arrowKeys->setChecked(copy.arrowKeysSelectImages);
    m_plusMinus->setChecked(copy.showPlusMinusButtons);
    m_numericKeyboard->setChecked(copy.numericKeyboardCorrects);
    m_digitalInput->setChecked(copy.useDigitalInputModule);
    m_faceDetection->setChecked(copy.useFaceDetection);
    m_fileExtensions->setChecked(copy.showFileExtensions);
    m_solidFrames->setChecked(copy.solidCropFrames);
    for (int i = 0; i < Options::KeypadKeyCount; ++i)
        m_keys[size_t(i)]->setCurrentIndex(copy.keypadActions[size_t(i)]);
    // Needed because setChecked does not emit clicked, so the connection made in the constructor
    // does not run here.
    EnableKeyLists();
}

void COptionsImageCorrectPpg::OnOK()
{
    Options& copy = m_sheet.Copy();
    copy.arrowKeysSelectImages = m_arrowKeys->isChecked();
    copy.showPlusMinusButtons = m_plusMinus->isChecked();
    copy.numericKeyboardCorrects = m_numericKeyboard->isChecked();
    copy.useDigitalInputModule = m_digitalInput->isChecked();
    copy.useFaceDetection = m_faceDetection->isChecked();
    copy.showFileExtensions = m_fileExtensions->isChecked();
    copy.solidCropFrames = m_solidFrames->isChecked();
    // Qt reports -1 for a list without a selection, as after loading an action number beyond the
    // list; it is stored as 0, the "--" entry.
    for (int i = 0; i < Options::KeypadKeyCount; ++i)
        copy.keypadActions[size_t(i)] = std::max(m_keys[size_t(i)]->currentIndex(), 0);
    CPropertyPage::OnOK();
}

// ---- Job/file types

COptionsDocumentTypesPpg::COptionsDocumentTypesPpg(COptionsDlg& sheet)
    : CPropertyPage(QStringLiteral("Job/file types")), m_sheet(sheet)
{
    setObjectName(QStringLiteral("dialog812"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("SQL jobs and ZQB files"), this);
    auto* groupLayout = new QVBoxLayout(group);
    const std::pair<int, const char*> types[] = {{4060, "I use both but mainly SQL jobs"},
                                                 {4061, "I use both but mainly ZQB files"},
                                                 {4063, "I only use SQL jobs"},
                                                 {4064, "I only use ZQB files"}};
    for (size_t i = 0; i < m_types.size(); ++i)
    {
        m_types[i] = Radio(QString::fromLatin1(types[i].second), types[i].first, group);
        groupLayout->addWidget(m_types[i]);
    }
    m_sentToSql = Check(QStringLiteral("I send my jobs to a lab &using SQL"), 4105, group);
    groupLayout->addWidget(m_sentToSql);
    layout->addWidget(group);
    layout->addStretch();
}

void COptionsDocumentTypesPpg::OnInitPage()
{
    const Options& options = GetOptions();
    // The value indexes m_types, so it is limited to 0 to 3. A stored 7 shows the last choice; OK
    // then writes 3, which EditOptions sees as a change and answers with the restart message.
    const int types = std::clamp(options.jobTypes, 0, 3);
    m_types[size_t(types)]->setChecked(true);
    m_sentToSql->setChecked(options.jobSentToSQL);
}

// Writes to the program's options, not to the sheet's copy, which is why EditOptions remembers
// jobTypes before the sheet opens. If no button is checked, jobTypes keeps its value.
void COptionsDocumentTypesPpg::OnOK()
{
    Options& options = GetOptions();
    for (size_t i = 0; i < m_types.size(); ++i)
        if (m_types[i]->isChecked())
            options.jobTypes = int32_t(i);
    options.jobSentToSQL = m_sentToSql->isChecked();
    CPropertyPage::OnOK();
}
