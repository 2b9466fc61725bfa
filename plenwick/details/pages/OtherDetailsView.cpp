/*
 * Lists one object of the document (the job, a folder or a family) in a grid and writes edits
 * back. Each Show method records what is shown, reads it from the document and passes it to Fill,
 * which rebuilds the rows and notes the index where each kind of row sits. Grid notifications
 * reach OnBeginEdit and OnEndEdit through OnNotify, and CommitRow uses those indexes to decide
 * what to store. Document events arrive in OnEvent and refill or clear the list. Create has to
 * succeed before a Show method is called, because Fill uses the grid without a check.
 */
#include "plenwick/details/pages/OtherDetailsView.h"

#include "platform/com/ComError.h"
#include "plenwick/details/pages/DetailsGridPage.h"
#include "plenwick/details/pages/DetailsTagList.h"
#include "plenwick/details/pages/GraphicCellEdit.h"
#include "plenwick/details/values/DetailValues.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/ExcludeOnline.h"
#include "plenwick/document/TheDocument.h"
#include "shared/controls/GridCellValues.h"
#include "shared/controls/GridCtrl.h"
#include "shared/controls/OwnerCtlEvents.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/window/SystemInfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

using namespace grid;

QString ShortGraphicSourceText(const QString& source)
{
    if (source.isEmpty())
        return QStringLiteral("...");
    // A separator that is absent gives -1, so the larger index is the last separator of either
    // kind, or -1 for a bare name. In "a/b\c.jpg" they stand at 1 and 3, and the text kept is
    // "c.jpg".
    const int slash = std::max(source.lastIndexOf(QLatin1Char('\\')), source.lastIndexOf(QLatin1Char('/')));
    // Shown with the platform's separator, whichever the stored source has.
    return slash >= 0 ? QStringLiteral("...") + QDir::separator() + source.mid(slash + 1) : source;
}

// ---- the exclusion dialog

namespace
{
// The order is that of the check boxes: entry i belongs to m_checks[i + 1], because box 0 is
// "Everything". Captions and bits have to be reordered together.
constexpr int ListBits[4] = {ExcludeOnlineSubjects, ExcludeOnlineFamilies, ExcludeOnlineFolders,
                             ExcludeOnlineImages};
constexpr COLORREF LabelBackground = 0xE0E0E0;
} // namespace

CFolderExcludeOnlineDlg::CFolderExcludeOnlineDlg(int value, QWidget* parent) : QDialog(parent), m_value(value)
{
    setWindowTitle(QStringLiteral("Folder exclude online"));
    setObjectName(QStringLiteral("dialog852"));
    static const char* const captions[6] = {
        "&Everything",           "Identify &subject folder list", "Identify &family folder list",
        "Identify folder &list", "Browsing for folder &images",   "Similarly exclude &all subfolders"};
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Exclude folder(s) from:"), this));
    for (int i = 0; i < 6; ++i)
    {
        m_checks[i] = new QCheckBox(QString::fromLatin1(captions[i]), this);
        // The object names run from check4317 to check4322, the same numbers that Check() accepts.
        m_checks[i]->setObjectName(QStringLiteral("check%1").arg(4317 + i));
        if (i == 5)
        {
            auto* line = new QFrame(this);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Sunken);
            layout->addWidget(line);
        }
        layout->addWidget(m_checks[i]);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Only the low byte is compared, so bits above it do not keep a value from counting as
    // everything. In that case the four list boxes stay unticked, although their bits may be set.
    const bool everything = (value & 0xFF) == ExcludeOnlineEverything;
    m_checks[0]->setChecked(everything);
    for (int i = 0; i < 4; ++i)
        m_checks[i + 1]->setChecked(!everything && (value & ListBits[i]) != 0);
    m_checks[5]->setChecked((value & ExcludeOnlineSubfolders) != 0);
    // The clicked signal comes from the user and not from setChecked, so the initial enabled state
    // needs the direct call that follows.
    connect(m_checks[0], &QCheckBox::clicked, this, [this] { OnEverything(); });
    OnEverything();
}

QCheckBox* CFolderExcludeOnlineDlg::Check(int id) const
{
    // An id outside the range gives nullptr; 4319, for example, gives index 2, the family list.
    return id >= 4317 && id <= 4322 ? m_checks[id - 4317] : nullptr;
}

void CFolderExcludeOnlineDlg::OnEverything()
{
    // The four boxes keep their ticks while disabled, so unticking "Everything" brings the earlier
    // choice back.
    for (int i = 1; i <= 4; ++i)
        m_checks[i]->setEnabled(!m_checks[0]->isChecked());
}

void CFolderExcludeOnlineDlg::accept()
{
    // Ticking all four lists one by one is stored as the same 0xFF as ticking "Everything". When
    // "Everything" is ticked, the state of the disabled boxes does not matter.
    bool all = true;
    for (int i = 1; i <= 4; ++i)
        all = all && m_checks[i]->isChecked();
    if (m_checks[0]->isChecked() || all)
        m_value = 0xFF;
    else
    {
        // Each list sets or clears its own bit, so bits of m_value without a check box are carried
        // over from the value passed in.
        for (int i = 0; i < 4; ++i)
            m_value = m_checks[i + 1]->isChecked() ? (m_value | ListBits[i]) : (m_value & ~ListBits[i]);
    }
    // This has to follow the lists, because the everything case replaces the whole value and would
    // wipe a sub-folder flag set earlier.
    m_value =
        m_checks[5]->isChecked() ? (m_value | ExcludeOnlineSubfolders) : (m_value & ~ExcludeOnlineSubfolders);
    QDialog::accept();
}

// ---- the view

COtherDetailsView::COtherDetailsView(CTheDocument& document, QWidget* parent)
    : Wnd(parent), m_document(document)
{
    setObjectName(QStringLiteral("OtherDetailsView"));
    // The default runner is modal and writes to value only on OK. A runner given through
    // SetExcludeRunner has to keep to the same contract: OnBeginEdit stores the value whenever
    // true comes back.
    m_excludeRunner = [](int& value, QWidget* owner)
    {
        CFolderExcludeOnlineDlg dialog(value, owner);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        value = dialog.Value();
        return true;
    };
}

// Defined here rather than in the header because the unique_ptr needs the complete CGridCtrl to
// delete it, and the header only declares that class.
COtherDetailsView::~COtherDetailsView() = default;

bool COtherDetailsView::Create()
{
    if (!Wnd::Create(QString(), QString(), WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, parentWidget(), 0))
        return false;
    m_grid = std::make_unique<CGridCtrl>();
    if (!m_grid->Create(RECT{0, 0, 0, 0}, this, GridId, WS_CHILD | WS_VISIBLE | WS_VSCROLL))
        return false;
    // Without a primary screen the font is sized for 96 dots per inch.
    const int logPixels =
        QApplication::primaryScreen() ? int(QApplication::primaryScreen()->logicalDotsPerInchY()) : 96;
    // A negative height asks for the character height without internal leading. At 96 dots per
    // inch 8 points give MulDiv(8, 96, 72) = 11, so the height passed is -11.
    m_font.CreateFont(-MulDiv(8, logPixels, 72), 0, 0, 0, 400, 0, 0, 0, 1, 0, 0, 0, 0,
                      QStringLiteral("MS Shell Dlg 2"));
    m_grid->OnSetFont(&m_font, TRUE);
    m_grid->Editable = true;
    m_grid->ListMode = false;
    // The sizes below are in dialog units: a horizontal unit is a quarter of the base width and a
    // vertical one an eighth of the base height. With base units of 8 by 16 the header row is 18
    // pixels high, the fixed column 15 wide and the field column 64 wide.
    const LONG units = GetDialogBaseUnits();
    const int unitX = LOWORD(units), unitY = HIWORD(units);
    m_grid->SetColumnCount(3);
    m_grid->SetRowCount(1);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetRowHeight(0, unitY * 9 / 8);
    m_grid->SetColumnWidth(0, int(unitX * 7.5 / 4));
    m_grid->SetItemText(0, 1, QStringLiteral("Field"));
    m_grid->SetItemText(0, 2, QStringLiteral("Value"));
    for (int col = 1; col <= 2; ++col)
        m_grid->SetItemFormat(0, col, grid::DT_LEFT | grid::DT_VCENTER | grid::DT_SINGLELINE);
    m_grid->SetColumnWidth(1, unitX * 32 / 4);
    m_grid->AutoSizeColumn(2);
    m_grid->AutoSizeFillColumn = 2;
    m_grid->ExpandColumnToFit(2);
    // The grid stays disabled until Fill has an object to show.
    m_grid->EnableWindow(FALSE);
    // The view listens to two sources, the application's and the document's, and both end in
    // OnEvent. They are connected after the grid is set up, so that an event finds a list it can
    // fill.
    if (EventSource* app = OwnerCtlEventSource::Get())
        app->Connect(this);
    m_document.Connect(this);
    // A document that is already open has sent its open event before this view was connected, so
    // the job is shown directly.
    if (m_document.IsOpen())
        ShowJob();
    return true;
}

void COtherDetailsView::OnSize(UINT, int cx, int cy)
{
    // A size message may come before the grid exists or when its window could not be made; either
    // is ignored.
    if (m_grid && m_grid->IsWindow())
    {
        m_grid->setGeometry(0, 0, cx, cy);
        m_grid->ExpandColumnToFit(2);
    }
}

void COtherDetailsView::ShowJob()
{
    m_shown = Job;
    Fill(m_document.GetFileKey(), m_document.GetFileFields(), m_document.GetFileDetails(),
         JoinTagList(m_document.GetFileTags()), false, QString());
}

// Only a folder passes true for the online row. Refresh hands in m_folder itself, so the
// assignment below may be a self-assignment.
void COtherDetailsView::ShowFolder(const ObjectID& folder)
{
    m_shown = Folder;
    m_folder = folder;
    Fill(m_document.GetFolderKey(folder), m_document.GetFolderFields(), m_document.GetFolderDetails(folder),
         JoinTagList(m_document.GetFolderTags(folder)), true,
         ExcludeOnlineText(m_document.GetFolderExcludeOnline(folder)));
}

void COtherDetailsView::ShowFamily(const ObjectID& family)
{
    m_shown = Family;
    m_family = family;
    Fill(m_document.GetFamilyKey(family), m_document.GetFamilyFields(), m_document.GetFamilyDetails(family),
         JoinTagList(m_document.GetFamilyTags(family)), false, QString());
}

// Only m_shown marks the view as empty: m_folder, m_family and m_fields keep their last contents
// and mean nothing until the next Show call. It is set before the grid check, so the state is
// right even without a grid.
void COtherDetailsView::ClearObject()
{
    m_shown = Nothing;
    if (!m_grid)
        return;
    // The earlier redraw state is kept and put back at the end, so that a caller that has already
    // switched drawing off does not get it switched on here.
    const bool redraw = m_grid->SetRedraw(false);
    m_grid->DeleteNonFixedRows();
    m_keyRow = m_tagsRow = m_onlineRow = m_firstFieldRow = -1;
    m_grid->EnableWindow(FALSE);
    m_grid->SetRedraw(redraw, true);
    m_grid->Invalidate();
}

// Reads the shown object again from the document and rebuilds all its rows; with nothing shown it
// does nothing.
void COtherDetailsView::Refresh()
{
    switch (m_shown)
    {
    case Job:
        ShowJob();
        break;
    case Folder:
        ShowFolder(m_folder);
        break;
    case Family:
        ShowFamily(m_family);
        break;
    default:
        break;
    }
}

// Appends a row and hands its index back through row, which lets Fill pass the matching member
// directly. The italic label sets these fixed entries apart from the detail fields, which use the
// normal font.
void COtherDetailsView::AddLabelRow(int& row, const QString& label)
{
    row = m_grid->InsertRow(QString());
    m_grid->SetItemText(row, 1, label);
    QFont italic = m_grid->GetItemFont(row, 1);
    italic.setItalic(true);
    m_grid->SetItemFont(row, 1, italic);
    m_grid->SetItemReadOnly(row, 1, true);
    m_grid->SetItemBkColour(row, 1, LabelBackground);
}

// Rebuilds the whole list in the order key, tags, Online, fields. Later edits depend on that
// layout: the field of a row is m_fields[row - m_firstFieldRow]. After the header in row 0, a
// folder has its first field in row 4, while a job or family, having no Online row, has it in row
// 3.
void COtherDetailsView::Fill(const QString& key, const DetailsFields& fields, const DetailsValues& values,
                             const QString& tags, bool online, const QString& onlineText)
{
    CGridCtrl& grid = *m_grid;
    const bool redraw = grid.SetRedraw(false);
    grid.DeleteNonFixedRows();
    // The indexes go with the deleted rows. m_onlineRow stays -1 unless online is set, which tells
    // the other methods that there is no such row.
    m_keyRow = m_tagsRow = m_onlineRow = m_firstFieldRow = -1;
    // The fields are copied so that row numbers keep matching the list on screen, even if the
    // document's fields change before the next refill.
    m_fields = fields;

    AddLabelRow(m_keyRow, QStringLiteral("Key"));
    grid.SetItemText(m_keyRow, 2, key);
    grid.SetItemReadOnly(m_keyRow, 2, true);
    grid.SetItemBkColour(m_keyRow, 2, LabelBackground);

    AddLabelRow(m_tagsRow, QStringLiteral("Tags"));
    grid.SetItemType(m_tagsRow, 2, TypeString);
    grid.SetItemText(m_tagsRow, 2, tags);

    if (online)
    {
        AddLabelRow(m_onlineRow, QStringLiteral("Online"));
        // The custom type goes with the dialog that OnBeginEdit opens for this row.
        grid.SetItemType(m_onlineRow, 2, TypeCustom);
        grid.SetItemText(m_onlineRow, 2, onlineText);
    }
    // Taken before any field is inserted, so the row count is the index the first field row is
    // about to get.
    m_firstFieldRow = grid.GetRowCount(true);

    for (int i = 0; i < fields.GetCount(); ++i)
    {
        const DetailsField& field = fields.GetAt(i);
        const int row = grid.InsertRow(QString());
        grid.SetItemText(row, 1, field.name);
        grid.SetItemReadOnly(row, 1, true);
        grid.SetItemBkColour(row, 1, LabelBackground);
        grid.SetItemState(row, 1, grid.GetItemState(row, 1) | StateNoHighlight);
        int kind = TypeString;
        // A field type without a case of its own is edited as plain text.
        switch (field.type)
        {
        case DetailFieldInteger:
            kind = TypeInteger;
            break;
        case DetailFieldReal:
            kind = TypeDouble;
            break;
        case DetailFieldDate:
            kind = TypeDate;
            break;
        case DetailFieldCurrency:
            kind = TypeCurrency;
            break;
        case DetailFieldYesNo:
            kind = TypeCheck;
            break;
        case DetailFieldGraphic:
            kind = TypeCustom;
            break;
        default:
            break;
        }
        grid.SetItemType(row, 2, kind);
        const VARIANT& value = values.GetValue(field.key);
        grid.SetItemValue(row, 2, value);
        // Has to follow SetItemValue: the password mask or the graphic's source name replaces the
        // text that came from the value.
        ShowFieldText(row, field, value);
        if (field.type == DetailFieldGraphic)
        {
            grid.SetItemBkColour(row, 2, 0x808080);
            grid.SetItemFgColour(row, 2, 0xFFFFFF);
            const QString graphic = VariantToText(value);
            if (!graphic.isEmpty())
                grid.SetItemText(row, 2, ShortGraphicSourceText(m_document.GetGraphicSource(graphic)));
        }
    }
    grid.EnableWindow(TRUE);
    grid.SetRedraw(redraw, true);
    grid.ExpandColumnToFit(2);
    grid.Invalidate();
}

// Handles the two kinds of cell that are edited in a dialog, the Online row and graphic fields.
// For every other row it returns without doing anything and leaves the edit to the grid.
void COtherDetailsView::OnBeginEdit(int row, int)
{
    if (row >= 0 && row == m_onlineRow && m_shown == Folder)
    {
        int value = m_document.GetFolderExcludeOnline(m_folder);
        // The dialog takes the focus, so the widget that had it is remembered and gets it back
        // whether or not the dialog was accepted.
        QWidget* focus = QApplication::focusWidget();
        const bool chosen = m_excludeRunner && m_excludeRunner(value, this);
        if (focus)
            focus->setFocus(Qt::OtherFocusReason);
        if (chosen)
        {
            // Stored here directly, because CommitRow has no branch for the Online row and returns
            // for it.
            m_document.SetFolderExcludeOnline(m_folder, value);
            m_grid->SetItemText(row, 2, ExcludeOnlineText(value));
            m_grid->Invalidate();
        }
        return;
    }
    // A graphic field's value opens the graphic dialog.
    if (m_shown == Nothing || m_firstFieldRow < 0 || row < m_firstFieldRow ||
        row - m_firstFieldRow >= m_fields.GetCount() ||
        m_fields.GetAt(row - m_firstFieldRow).type != DetailFieldGraphic)
        return;
    // The cell holds two things for a graphic: its value is the key the document knows it by, its
    // text only the short source name. The key has to come from the value.
    const QString key = VariantToText(m_grid->GetItemValue(row, 2));
    const GraphicCellResult result =
        EditGraphicCell(m_document, key, this,
                        [&](const QString& name)
                        {
                            // The cell is set first because CommitRow reads the new value back
                            // from it. An empty name becomes an empty Variant, which makes
                            // CommitRow remove the field's value.
                            m_grid->SetItemValue(row, 2, name.isEmpty() ? Variant() : TextVariant(name));
                            CommitRow(row);
                        });
    if (!result.changed)
        return;
    m_grid->SetItemText(row, 2, result.text);
    // The callback has already stored the value; with the flag left on, OnEndEdit would commit the
    // row a second time.
    m_grid->SetModified(false, row, 2);
    m_grid->Invalidate();
}

void COtherDetailsView::OnEndEdit(int row, int col)
{
    // The rows may have been cleared or refilled since the edit began, so the cell may no longer
    // exist.
    if (!m_grid->IsValid(row, col))
        return;
    // Entering and leaving a cell without a change writes nothing to the document.
    if (m_grid->GetModified(row, col))
    {
        try
        {
            CommitRow(row);
            // A password typed into an empty cell is masked at once; a graphic shows its source.
            if (row >= m_firstFieldRow && m_firstFieldRow >= 0 &&
                row - m_firstFieldRow < m_fields.GetCount() &&
                (m_fields.GetAt(row - m_firstFieldRow).specialCode == DetailSpecialPassword ||
                 m_fields.GetAt(row - m_firstFieldRow).type == DetailFieldGraphic))
                ShowStoredValue(row);
        }
        catch (const _com_error&)
        {
            // A text that is no value of the field's type: the list shows the stored values
            // again and the error is reported.
            m_grid->SetModified(false, row, col);
            // For a field row this puts the document's value back over the refused text. The
            // exception then goes on to OnNotify, which reports it; a direct caller has to catch
            // it.
            ShowStoredValue(row);
            throw;
        }
    }
    m_grid->SetModified(false, row, col);
}

// Asks the document each time instead of keeping a copy, so CommitRow changes one value on top of
// the current ones. With nothing shown the result is an empty set.
DetailsValues COtherDetailsView::ShownDetails() const
{
    switch (m_shown)
    {
    case Job:
        return m_document.GetFileDetails();
    case Folder:
        return m_document.GetFolderDetails(m_folder);
    case Family:
        return m_document.GetFamilyDetails(m_family);
    default:
        return {};
    }
}

void COtherDetailsView::ShowStoredValue(int row)
{
    if (m_firstFieldRow < 0 || row < m_firstFieldRow || row - m_firstFieldRow >= m_fields.GetCount())
        return;
    const DetailsField& field = m_fields.GetAt(row - m_firstFieldRow);
    // Held in a Variant of its own, because the set it comes from is a temporary that ends with
    // this statement.
    const Variant value = ShownDetails().GetValue(field.key);
    m_grid->SetItemValue(row, 2, value);
    ShowFieldText(row, field, value);
    m_grid->Invalidate();
}

void COtherDetailsView::ShowFieldText(int row, const DetailsField& field, const VARIANT& value)
{
    if (field.type == DetailFieldGraphic)
    {
        // A graphic shows its source's name, whatever was pasted over it.
        const QString key = VariantToText(value);
        m_grid->SetItemText(
            row, 2, key.isEmpty() ? QString() : ShortGraphicSourceText(m_document.GetGraphicSource(key)));
        return;
    }
    // Other fields keep the text the grid made from the value.
    if (field.specialCode != DetailSpecialPassword)
        return;
    // An empty password is not masked and so stays editable, which is how a first password can be
    // typed.
    const bool masked = !m_passwordsRevealed && !VariantToText(value).isEmpty();
    if (masked)
        m_grid->SetItemText(row, 2, CDetailsGridPage::PasswordMask());
    // Read-only follows the mask in both directions. An editable masked cell would let the mask's
    // own text be stored as the password.
    m_grid->SetItemReadOnly(row, 2, masked);
}

void COtherDetailsView::SetPasswordsRevealed(bool revealed)
{
    if (revealed == m_passwordsRevealed)
        return;
    m_passwordsRevealed = revealed;
    // An open edit has to end before Refresh deletes its row. The new setting is already in force,
    // so a password committed by this is shown accordingly.
    if (m_grid && m_grid->FocusedEditor())
        m_grid->EndEditing();
    Refresh();
}

// Only numbers, dates and currency are converted from the text; other types return the cell's
// value as it is. A blank text gives an empty Variant, which CommitRow takes as a removal.
Variant COtherDetailsView::TypedValue(int row, const DetailsField& field) const
{
    const Variant value = m_grid->GetItemValue(row, 2);
    switch (field.type)
    {
    case DetailFieldInteger:
    case DetailFieldReal:
    case DetailFieldDate:
    case DetailFieldCurrency:
        break;
    default:
        return value;
    }
    // The grid's own conversion of a typed text takes a date that does not exist as nothing
    // and letters as 0: the text is converted again, and one that is no value is refused.
    const QString text = m_grid->GetItemText(row, 2);
    if (text.trimmed().isEmpty())
        return {};
    // A date the grid has already understood is used directly and not parsed again from its
    // displayed text.
    if (field.type == DetailFieldDate && value.vt == VT_DATE)
        return value;
    Variant converted;
    ConvertToFieldType(TextVariant(text), field.type, converted);
    // An empty result means that the text could not be converted. ComCheck turns the code into the
    // _com_error that OnEndEdit catches.
    if (converted.vt == VT_EMPTY)
        ComCheck(DISP_E_TYPEMISMATCH);
    return converted;
}

// Stores the tags or one field value, depending on the row. Key and Online rows lie before
// m_firstFieldRow and fall through to a plain return.
void COtherDetailsView::CommitRow(int row)
{
    // This also keeps a row of -1 from matching m_tagsRow, which is -1 while nothing is listed.
    if (row < 0)
        return;
    if (row == m_tagsRow)
    {
        const TextSet tags = ParseTagList(m_grid->GetItemText(row, 2));
        if (m_shown == Job)
            m_document.SetFileTags(tags);
        else if (m_shown == Folder)
            m_document.SetFolderTags(m_folder, tags);
        else if (m_shown == Family)
            m_document.SetFamilyTags(m_family, tags);
        return;
    }
    if (m_firstFieldRow < 0 || row < m_firstFieldRow || row - m_firstFieldRow >= m_fields.GetCount())
        return;
    if (m_shown == Nothing)
        return;
    // The document takes an object's details as a whole, so the current set is read, one entry
    // changed and the set written back; the other fields keep their values. If TypedValue throws,
    // nothing has been written yet.
    DetailsValues values = ShownDetails();
    const DetailsField& field = m_fields.GetAt(row - m_firstFieldRow);
    const Variant value = TypedValue(row, field);
    // A cleared cell removes the entry instead of storing an empty value.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL ||
        (value.vt == VT_BSTR && VariantToText(value).isEmpty()))
        values.RemoveValue(field.key);
    else
        values.SetValue(field.key, value);
    if (m_shown == Job)
        m_document.SetFileDetails(values);
    else if (m_shown == Folder)
        m_document.SetFolderDetails(m_folder, values);
    else
        m_document.SetFamilyDetails(m_family, values);
}

// Takes only notifications from its own grid and leaves the rest to the base class. The id is
// checked first, because only the grid's messages carry the larger NOTIFY structure behind the
// header.
BOOL COtherDetailsView::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->idFrom != GridId)
        return Wnd::OnNotify(wParam, lParam, result);
    const auto* notify = reinterpret_cast<const CGridCtrl::NOTIFY*>(lParam);
    try
    {
        if (int(header->code) == GVN_BEGINEDIT)
            OnBeginEdit(notify->row, notify->col);
        else if (int(header->code) == GVN_ENDEDIT)
            OnEndEdit(notify->row, notify->col);
    }
    catch (...)
    {
        // Errors from an edit, including those OnEndEdit throws again, end here and do not travel
        // on through the message dispatch.
        ReportCurrentException();
    }
    if (result)
        *result = 0;
    return TRUE;
}

int COtherDetailsView::OnEvent(EventSource*, const Event* event)
{
    if (!m_grid)
        return 0;
    // A new or opened job replaces whatever was listed, since a remembered folder or family
    // belongs to the previous one.
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        ShowJob();
    else if (dynamic_cast<const FileClosingEvent*>(event))
        ClearObject();
    else if (dynamic_cast<const FileFreezeEvent*>(event))
    {
        // Ending the edit sends its text through OnEndEdit, so a half-finished entry is committed
        // if it was changed.
        if (m_grid->FocusedEditor())
            m_grid->EndEditing();
    }
    else if (dynamic_cast<const DetailFieldsChangedEvent*>(event) ||
             dynamic_cast<const FolderMultipleEndEvent*>(event))
        Refresh();
    else if (const auto* folder = dynamic_cast<const RemoveFolderEvent*>(event))
    {
        // The removal of another folder leaves the list alone; the ids count only while a folder
        // is what is shown.
        if (m_shown == Folder && folder->id == m_folder)
            ClearObject();
    }
    else if (const auto* family = dynamic_cast<const RemoveFamilyEvent*>(event))
    {
        if (m_shown == Family && family->id == m_family)
            ClearObject();
    }
    return 0;
}
