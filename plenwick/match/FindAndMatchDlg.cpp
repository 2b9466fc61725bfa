/*
 * Runs a bar that finds folders, subjects, families and images and, in its matching form, ties the
 * selected image row to one of them. Typed text goes to the ObjectLookup of its kind, whose pick
 * list supplies the key for FindObject or MatchObject. The bar does not hold the row selection: it
 * asks for it and announces found rows with events fired through the document. Object finds keep
 * their rows in m_results and the position in m_resultIndex, which the next and previous commands
 * step through. Create must run first, since it makes the lookups and edits the other methods use.
 */
#include "plenwick/match/FindAndMatchDlg.h"

#include "plenwick/document/PopulateSettings.h"

#include "plenwick/document/BarcodeEvents.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/match/MatchEvents.h"
#include "plenwick/match/MatchWithMiscDlg.h"
#include "shared/controls/MenuList.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/UiServices.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace
{
// The slot of a kind in m_lookups, m_findEdits and m_matchEdits; a value that is neither Folders
// nor Subjects gets slot 2, the one of Families.
int KindIndex(LookupKind kind)
{
    return kind == LookupKind::Folders ? 0 : (kind == LookupKind::Subjects ? 1 : 2);
}

// In slot order, so that KindIndex(Kinds[i]) is i; a change here has to go together with
// KindIndex. The rows on the screen have their own order in Create.
constexpr LookupKind Kinds[3] = {LookupKind::Folders, LookupKind::Subjects, LookupKind::Families};

// Runs a handler of the bar's own controls; an exception goes to the central reporters.
void Reported(const std::function<void()>& handler)
{
    try
    {
        handler();
    }
    catch (...)
    {
        // Has to stay inside the catch block, where the exception is still the current one.
        // Nothing may escape from here into Qt, which does not carry exceptions through its signal
        // and event delivery.
        ReportCurrentException();
    }
}

// The group of the via lists hands their notifications to the bar.
class ViaGroup : public QGroupBox, public MessageTarget
{
public:
    ViaGroup(const QString& title, QWidget* parent, MessageTarget* bar) : QGroupBox(title, parent), m_bar(bar)
    {
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The answer of the bar is passed back unchanged, so the lists cannot tell that a group
        // stands between them and the bar.
        return m_bar->WindowProc(message, wParam, lParam);
    }

private:
    MessageTarget* m_bar;
};

// The id ends up in the object name, so 3037 gives "edit3037", and the edit can be found by that
// name among the children.
QLineEdit* MakeEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("edit%1").arg(id));
    return edit;
}
} // namespace

// The matching flag is fixed for the bar's life and selects one of two forms; the object name and
// the title follow it. No child exists yet after the constructor.
CFindAndMatchDlg::CFindAndMatchDlg(CTheDocument& document, EventSource* application, QWidget* parent,
                                   bool matching)
    : QWidget(parent), m_document(document), m_application(application), m_matching(matching)
{
    setObjectName(matching ? QStringLiteral("dialog544") : QStringLiteral("dialog193"));
    setWindowTitle(matching ? QStringLiteral("Find & Match") : QStringLiteral("Image Find"));
    // The lambdas capture nothing of the bar, so the beep may still sound 200 ms later when the
    // bar is already gone.
    m_delayedBeep = [] { QTimer::singleShot(200, [] { GetUiServices().MessageBeep(MB_OK); }); };
}

CFindAndMatchDlg::~CFindAndMatchDlg() = default;

// Dereferences the pointer without a test, so it may be called only after Create has filled
// m_lookups.
ObjectLookup& CFindAndMatchDlg::Lookup(LookupKind kind) const
{
    return *m_lookups[KindIndex(kind)];
}

QLineEdit* CFindAndMatchDlg::FindEdit(LookupKind kind) const
{
    return m_findEdits[KindIndex(kind)];
}

// Null in a bar made without matching, because Create then makes no match edits; callers test the
// result or run only in the matching form.
QLineEdit* CFindAndMatchDlg::MatchEdit(LookupKind kind) const
{
    return m_matchEdits[KindIndex(kind)];
}

// Builds the children, wires them, and only then connects to the event sources, so that no event
// can reach a half-built bar. It ends in the state that fits the document, open or not.
bool CFindAndMatchDlg::Create()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);

    // Lookup-via fields: the via list of each kind.
    auto* via = new ViaGroup(QStringLiteral("Lookup-via Fields"), this, this);
    auto* viaLayout = new QVBoxLayout(via);
    // All the lookups have to exist before the rows below ask them for their via lists.
    for (LookupKind kind : Kinds)
        m_lookups[KindIndex(kind)] = std::make_unique<ObjectLookup>(m_document, kind, this);
    const struct
    {
        LookupKind kind;
        const char* label;
    } viaRows[] = {{LookupKind::Subjects, "for subjects"},
                   {LookupKind::Folders, "for folders"},
                   {LookupKind::Families, "for families"}};
    for (const auto& row : viaRows)
    {
        viaLayout->addWidget(new QLabel(QString::fromLatin1(row.label), via));
        CMenuList* list = Lookup(row.kind).ViaList();
        // Under the group the list reports to ViaGroup::WindowProc, which leads on to the bar's
        // own WindowProc and from there to ViaChanged.
        list->setParent(via);
        viaLayout->addWidget(list);
    }
    layout->addWidget(via);

    // Match image with (the find-and-match bar only).
    auto* match = new QGroupBox(QStringLiteral("Match image with"), this);
    match->setVisible(m_matching);
    auto* matchLayout = new QGridLayout(match);
    const struct
    {
        LookupKind kind;
        const char* label;
        int id;
    } matchRows[] = {{LookupKind::Subjects, "subject", 3037},
                     {LookupKind::Folders, "folder", 3036},
                     {LookupKind::Families, "family", 3419}};
    int line = 0;
    for (const auto& row : matchRows)
    {
        // Without matching no edit is made, which leaves the match edits null for the tests
        // elsewhere in the bar.
        if (!m_matching)
            break;
        QLineEdit* edit = MakeEdit(match, row.id);
        m_matchEdits[KindIndex(row.kind)] = edit;
        matchLayout->addWidget(new QLabel(QString::fromLatin1(row.label), match), line, 0);
        // The line advances only here, after the label took the same value, so label and edit
        // share a grid row.
        matchLayout->addWidget(edit, line++, 1);
    }
    // The group was made as a child of the bar, so without matching it is deleted rather than left
    // as an empty box outside the layout.
    if (m_matching)
        layout->addWidget(match);
    else
        delete match;

    // Find image.
    auto* image = new QGroupBox(QStringLiteral("Find image"), this);
    auto* imageLayout = new QGridLayout(image);
    m_byNumber = new QRadioButton(QStringLiteral("number"), image);
    m_byNumber->setObjectName(QStringLiteral("button1201"));
    // One of the two has to be checked from the start; FindImage looks only at the tag button and
    // takes everything else as a number.
    m_byNumber->setChecked(true);
    m_byTag = new QRadioButton(QStringLiteral("tag"), image);
    m_byTag->setObjectName(QStringLiteral("button1202"));
    imageLayout->addWidget(new QLabel(QStringLiteral("with"), image), 0, 0);
    imageLayout->addWidget(m_byNumber, 0, 1);
    imageLayout->addWidget(m_byTag, 0, 2);
    m_imageEdit = MakeEdit(image, 3033);
    imageLayout->addWidget(new QLabel(QStringLiteral("of"), image), 1, 0);
    imageLayout->addWidget(m_imageEdit, 1, 1, 1, 2);
    layout->addWidget(image);

    // Find object.
    auto* find = new QGroupBox(QStringLiteral("Find object"), this);
    auto* findLayout = new QGridLayout(find);
    const struct
    {
        LookupKind kind;
        const char* label;
        int id;
    } findRows[] = {{LookupKind::Subjects, "subject", 3035},
                    {LookupKind::Folders, "folder", 3034},
                    {LookupKind::Families, "family", 3418}};
    // The counter starts again for the grid of this group; after the three rows it is 3, the row
    // the two buttons go into.
    line = 0;
    for (const auto& row : findRows)
    {
        QLineEdit* edit = MakeEdit(find, row.id);
        m_findEdits[KindIndex(row.kind)] = edit;
        findLayout->addWidget(new QLabel(QString::fromLatin1(row.label), find), line, 0);
        findLayout->addWidget(edit, line++, 1, 1, 2);
    }
    m_previous = new QPushButton(QStringLiteral("<"), find);
    m_previous->setObjectName(QStringLiteral("button3238"));
    m_previous->setToolTip(QStringLiteral("Find previous"));
    m_next = new QPushButton(QStringLiteral(">"), find);
    m_next->setObjectName(QStringLiteral("button3237"));
    m_next->setToolTip(QStringLiteral("Find next"));
    findLayout->addWidget(m_previous, line, 1);
    findLayout->addWidget(m_next, line, 2);
    layout->addWidget(find);
    layout->addStretch(1);

    // The buttons take the same way as the menu commands, so the range and activity tests of
    // OnCmdMsg hold for them too.
    connect(m_next, &QPushButton::clicked, this,
            [this] { Reported([this] { OnCmdMsg(FindAndMatchCommandId::FindNext, nullptr); }); });
    connect(m_previous, &QPushButton::clicked, this,
            [this] { Reported([this] { OnCmdMsg(FindAndMatchCommandId::FindPrevious, nullptr); }); });
    for (LookupKind kind : Kinds)
    {
        // Both edits of a kind share one lookup; the edit is captured as well, so that Update
        // knows which of the two the text came from.
        for (QLineEdit* edit : {FindEdit(kind), MatchEdit(kind)})
        {
            if (!edit)
                continue;
            edit->installEventFilter(this);
            connect(edit, &QLineEdit::textChanged, this,
                    [this, kind, edit](const QString& text)
                    { Reported([&] { Lookup(kind).Update(text, edit); }); });
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, kind]
                    {
                        // Losing the focus hides the kind's list, unless the focus went into it.
                        if (!Lookup(kind).PickList() || !Lookup(kind).PickList()->hasFocus())
                            Lookup(kind).Hide();
                    });
        }
    }
    // The image edit has no lookup and needs only the filter, which turns Enter into FindImage.
    m_imageEdit->installEventFilter(this);

    m_document.Connect(this);
    if (m_application)
        m_application->Connect(this);
    // Starts from the disabled state. A document that is already open sent its open event before
    // the bar was connected, so the setup for it is called directly.
    NoJobState();
    if (m_document.IsOpen())
        JobSetUp();
    return true;
}

// Brings the bar to the state without a job: no results, lookups reset, inputs disabled. Create
// uses it as well as the close event.
void CFindAndMatchDlg::NoJobState()
{
    m_jobOpen = false;
    m_results.clear();
    // With -1 and no results, next aims at 0 and previous at -2; both are outside the empty list,
    // so neither command does anything.
    m_resultIndex = -1;
    for (LookupKind kind : Kinds)
    {
        Lookup(kind).Reset();
        Lookup(kind).ViaList()->setEnabled(false);
        FindEdit(kind)->setEnabled(false);
        if (MatchEdit(kind))
            MatchEdit(kind)->setEnabled(false);
    }
    m_byNumber->setEnabled(false);
    m_byTag->setEnabled(false);
    m_imageEdit->setEnabled(false);
}

// Fills the via lists of all kinds before it enables them, then selects the name entry of each and
// lets ViaChanged enable the edits, since NoJobState left them disabled.
void CFindAndMatchDlg::JobSetUp()
{
    for (LookupKind kind : Kinds)
        Lookup(kind).RefreshViaList();
    for (LookupKind kind : Kinds)
        Lookup(kind).ViaList()->setEnabled(true);
    m_byNumber->setEnabled(true);
    m_byTag->setEnabled(true);
    m_imageEdit->setEnabled(true);
    for (LookupKind kind : Kinds)
    {
        Lookup(kind).SelectName();
        ViaChanged(kind);
    }
    // Set last, so barcode events and the misc command, which test it, are refused until the whole
    // bar is set up.
    m_jobOpen = true;
}

void CFindAndMatchDlg::ViaChanged(LookupKind kind)
{
    // The pick lists get their click handler once they exist; set it on every change.
    Lookup(kind).OnViaChanged();
    EnableEdits(kind);
}

// Finding needs no write access, so the find edit is enabled in any case; the match edit also
// needs an open document and an unlocked match table.
void CFindAndMatchDlg::EnableEdits(LookupKind kind)
{
    FindEdit(kind)->setEnabled(true);
    if (MatchEdit(kind))
        MatchEdit(kind)->setEnabled(m_document.IsOpen() && !m_document.IsMatchTableLocked());
}

// Follows a lock event for all kinds at once. The state is read from the document, not from the
// event, and the find edits are left alone.
void CFindAndMatchDlg::EnableMatchEdits()
{
    const bool enabled = m_document.IsOpen() && !m_document.IsMatchTableLocked();
    for (LookupKind kind : Kinds)
    {
        if (MatchEdit(kind))
            MatchEdit(kind)->setEnabled(enabled);
    }
}

// The index has to lie within m_results; it is not tested here. FindObject and FindSubjectRows
// pass 0 after testing for an empty list, and OnCmdMsg tests the range.
void CFindAndMatchDlg::SelectResult(int index)
{
    // Stored before the event goes out, so a listener that asks for the state of the next command
    // gets the new position.
    m_resultIndex = index;
    MatchSelectEvent event(m_results[index]);
    m_document.FireEvent(event);
}

// A listener writes the key and the answered flag into the event while FireEvent runs. The row is
// overwritten even when the result is false, and an answered request may still carry an empty row,
// as ChangeMisc allows for.
bool CFindAndMatchDlg::RequestSelection(ObjectID& row)
{
    MatchSelectionRequestEvent request;
    m_document.FireEvent(request);
    row = request.key;
    return request.answered;
}

void CFindAndMatchDlg::DelayedBeep()
{
    if (m_delayedBeep)
        m_delayedBeep();
}

void CFindAndMatchDlg::FocusEdit(QLineEdit* edit, LookupKind kind)
{
    (void)kind;
    edit->selectAll();
    edit->setFocus();
}

// Replaces the results with the rows matched to the picked object and selects the first. With
// three rows the index becomes 0, and the next command can then step to 1 and 2. Without a picked
// key it only beeps, and the earlier results stay usable.
void CFindAndMatchDlg::FindObject(LookupKind kind)
{
    ObjectLookup& lookup = Lookup(kind);
    // No pick list and a list without a current entry both end as an empty key. The key is a copy,
    // so it does not depend on the list once that is hidden.
    const ObjectID key = lookup.PickList() ? lookup.PickList()->GetCurrentKey() : ObjectID();
    if (key.IsEmpty())
    {
        GetUiServices().MessageBeep(MB_OK);
        return;
    }
    lookup.Hide();
    switch (kind)
    {
    case LookupKind::Folders:
        m_results = m_document.GetFolderMatches(key);
        break;
    case LookupKind::Subjects:
        m_results = m_document.GetSubjectMatches(key);
        break;
    case LookupKind::Families:
        m_results = m_document.GetFamilyMatches(key);
        break;
    }
    if (m_results.isEmpty())
    {
        GetUiServices().MessageBeep(MB_OK);
        m_resultIndex = -1;
    }
    else
        SelectResult(0);
    // The text is selected again, so the next typing replaces it, whether or not rows were found.
    FocusEdit(FindEdit(kind), kind);
}

// The way of a scanned subject: the same result handling as in FindObject, but without pick list
// and without moving the focus.
void CFindAndMatchDlg::FindSubjectRows(const ObjectID& subject)
{
    m_results = m_document.GetSubjectMatches(subject);
    if (m_results.isEmpty())
    {
        GetUiServices().MessageBeep(MB_OK);
        m_resultIndex = -1;
    }
    else
        SelectResult(0);
}

void CFindAndMatchDlg::FindImage()
{
    const QString text = m_imageEdit->text();
    if (text.isEmpty())
    {
        GetUiServices().MessageBeep(MB_OK);
        return;
    }
    ObjectID image;
    // The number goes through the leading digits only, while the tag search may find several
    // images, of which the first is taken.
    if (!m_byTag->isChecked())
        image = m_document.GetImageByNumber(ReadLeadingInteger(text), IndividualImageType); // "12a" is 12
    else
    {
        const ObjectIDList found = m_document.FindImageByFilename(text, IndividualImageType);
        if (!found.isEmpty())
            image = found.front();
    }
    if (image.IsEmpty())
    {
        GetUiServices().MessageBeep(MB_OK);
        return;
    }
    // The row is announced without touching m_results, so the next and previous commands go on
    // from the last object find.
    MatchSelectEvent event(m_document.GetImageMatchRow(image));
    m_document.FireEvent(event);
    m_imageEdit->selectAll();
    m_imageEdit->setFocus();
}

// Needs two things in turn: a key from the pick list, where a missing one beeps, and a selected
// row, where a missing answer ends it silently. Only then does the document change.
void CFindAndMatchDlg::MatchObject(LookupKind kind)
{
    ObjectLookup& lookup = Lookup(kind);
    const ObjectID key = lookup.PickList() ? lookup.PickList()->GetCurrentKey() : ObjectID();
    if (key.IsEmpty())
    {
        DelayedBeep();
        return;
    }
    lookup.Hide();
    ObjectID row;
    if (!RequestSelection(row))
        return;
    switch (kind)
    {
    case LookupKind::Folders:
        m_document.MatchImageToFolder(row, key);
        break;
    case LookupKind::Subjects:
        m_document.MatchImageToSubject(row, key);
        break;
    case LookupKind::Families:
        m_document.MatchImageToFamily(row, key);
        break;
    }
    FocusEdit(MatchEdit(kind), kind);
    // Only a subject match is also announced as an item selection; folders and families end with
    // the match itself.
    if (kind == LookupKind::Subjects)
    {
        ItemSelectEvent event(0, key, {}, 3);
        m_document.FireEvent(event);
    }
}

// The way of a scanned subject or key. The lock of the match table is not tested here; the callers
// in OnEvent do that before they look the subject up.
void CFindAndMatchDlg::MatchSelectedWithSubject(const ObjectID& subject)
{
    ObjectID row;
    if (!RequestSelection(row))
        return;
    m_document.MatchImageToSubject(row, subject);
    ItemSelectEvent event(0, subject, {}, 3);
    m_document.FireEvent(event);
}

// The text is both the initial value and the result. A set m_miscPrompt takes the place of the
// dialog; when the dialog is cancelled, the text stays as it was.
bool CFindAndMatchDlg::PromptMiscText(QString& text)
{
    if (m_miscPrompt)
        return m_miscPrompt(text);
    CMatchWithMiscDlg dialog(text, this);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    text = dialog.Text();
    return true;
}

void CFindAndMatchDlg::MatchWithMisc()
{
    // The dialog runs its own event loop, in which the focused widget may be deleted; the QPointer
    // then turns null and the focus is not given back.
    QPointer<QWidget> focus = QApplication::focusWidget();
    QString text;
    const bool ok = PromptMiscText(text);
    if (focus)
        focus->setFocus();
    if (!ok)
        return;
    // Asked after the prompt, so the match goes to the row that is selected once the text is
    // confirmed.
    ObjectID row;
    if (RequestSelection(row))
        m_document.MatchImageToMisc(row, text);
}

void CFindAndMatchDlg::ChangeMisc()
{
    // Unlike MatchWithMisc, the row is asked for first, because its present text fills the prompt;
    // the new text goes to this same row.
    ObjectID row;
    if (!RequestSelection(row) || row.IsEmpty() || !m_document.IsMatchedToMisc(row))
        return;
    QPointer<QWidget> focus = QApplication::focusWidget();
    QString text = m_document.GetMatchMiscText(row);
    const bool ok = PromptMiscText(text);
    if (focus)
        focus->setFocus();
    if (ok)
        m_document.SetMatchMiscText(row, text);
}

// With an update object it only reports whether the command is available; without one it runs the
// command. True means the id belongs to this bar, even if nothing could be done, and false leaves
// it to others.
bool CFindAndMatchDlg::OnCmdMsg(UINT id, CCmdUI* update)
{
    namespace F = FindAndMatchCommandId;
    auto focusCommand = [&](QLineEdit* edit, LookupKind kind, bool needsActive)
    {
        if (update)
        {
            // While the bar is inactive, a command that needs it active leaves the update object
            // untouched instead of disabling it.
            if (!needsActive || IsActive())
                update->Enable(edit->isEnabled());
            return true;
        }
        if ((needsActive && !IsActive()) || !edit->isEnabled())
            return true;
        edit->setFocus();
        // Setting the focus does not change the text, so no textChanged comes; the lookup is
        // started by hand with the text already in the edit.
        Lookup(kind).Update(edit->text(), edit);
        return true;
    };
    // Turns away all match commands in the find form, before the switch could pass a null match
    // edit to focusCommand.
    if (!m_matching && id != F::FindNext && id != F::FindPrevious && id != F::FindSubject &&
        id != F::FindFolder && id != F::FindFamily)
        return false;
    switch (id)
    {
    case F::FindNext:
    case F::FindPrevious:
    {
        // There is no wrapping round: at index 0 of three rows next gives 1, while previous gives
        // -1 and is outside; at index 2 next gives 3 and is outside.
        const int target = m_resultIndex + (id == F::FindNext ? 1 : -1);
        const bool inside = target >= 0 && target < m_results.size();
        if (update)
        {
            if (IsActive())
                update->Enable(inside);
            return true;
        }
        if (IsActive() && inside)
            SelectResult(target);
        return true;
    }
    case F::FindSubject:
        return focusCommand(FindEdit(LookupKind::Subjects), LookupKind::Subjects, true);
    case F::FindFolder:
        return focusCommand(FindEdit(LookupKind::Folders), LookupKind::Folders, true);
    case F::FindFamily:
        return focusCommand(FindEdit(LookupKind::Families), LookupKind::Families, true);
    case F::MatchSubject:
        return focusCommand(MatchEdit(LookupKind::Subjects), LookupKind::Subjects, false);
    case F::MatchFolder:
        return focusCommand(MatchEdit(LookupKind::Folders), LookupKind::Folders, false);
    case F::MatchFamily:
        return focusCommand(MatchEdit(LookupKind::Families), LookupKind::Families, false);
    case F::MatchMisc:
    {
        const bool enabled = m_jobOpen && m_document.IsOpen() && !m_document.IsMatchTableLocked();
        if (update)
            update->Enable(enabled);
        else if (enabled)
            MatchWithMisc();
        return true;
    }
    case F::ChangeMisc:
    {
        if (update)
        {
            // Tested before the selection is asked for, so a closed document or a locked table
            // sends out no request.
            if (!m_document.IsOpen() || m_document.IsMatchTableLocked())
            {
                update->Enable(false);
                return true;
            }
            ObjectID row;
            if (RequestSelection(row))
                update->Enable(!row.IsEmpty() && m_document.IsMatchedToMisc(row));
            return true;
        }
        if (m_document.IsOpen() && !m_document.IsMatchTableLocked())
            ChangeMisc();
        return true;
    }
    default:
        return false;
    }
}

// The first branch that fits ends the chain, so the order counts for barcodes: the find form takes
// BCSubjectEvent first, and the later branch for the same event is reached only in the matching
// form.
int CFindAndMatchDlg::OnEvent(EventSource*, const Event* event)
{
    if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
        JobSetUp();
    else if (dynamic_cast<const FileCloseEvent*>(event))
        NoJobState();
    else if (dynamic_cast<const DetailFoldersFieldsChangedEvent*>(event))
    {
        // Only when the refresh reports a change is the kind set up again through ViaChanged.
        if (Lookup(LookupKind::Folders).RefreshViaList())
            ViaChanged(LookupKind::Folders);
    }
    else if (dynamic_cast<const DetailItemsFieldsChangedEvent*>(event))
    {
        if (Lookup(LookupKind::Subjects).RefreshViaList())
            ViaChanged(LookupKind::Subjects);
    }
    else if (dynamic_cast<const DetailFamiliesFieldsChangedEvent*>(event))
    {
        if (Lookup(LookupKind::Families).RefreshViaList())
            ViaChanged(LookupKind::Families);
    }
    else if (dynamic_cast<const AddFolderEvent*>(event) || dynamic_cast<const RemoveFolderEvent*>(event) ||
             dynamic_cast<const RenameFolderEvent*>(event))
        Lookup(LookupKind::Folders).MarkStale();
    else if (dynamic_cast<const AddItemEvent*>(event) || dynamic_cast<const RemoveItemEvent*>(event) ||
             dynamic_cast<const ChangeItemEvent*>(event))
        Lookup(LookupKind::Subjects).MarkStale();
    else if (dynamic_cast<const AddFamilyEvent*>(event) || dynamic_cast<const RemoveFamilyEvent*>(event) ||
             dynamic_cast<const RenameFamilyEvent*>(event) || dynamic_cast<const ChangeFamilyEvent*>(event))
        Lookup(LookupKind::Families).MarkStale();
    else if (dynamic_cast<const MatchTableLockEvent*>(event))
        EnableMatchEdits();
    else if (const auto* scanned = dynamic_cast<const BCSubjectEvent*>(event); scanned && !m_matching)
    {
        // The image find bar finds the scanned subject's rows.
        if (IsActive() && m_jobOpen)
        {
            // The id has to be unique: no subject or two of them both give the beep, and the
            // results stay as they are.
            const ObjectIDList found = m_document.FindSubjectsByID(scanned->text);
            if (found.size() == 1)
                FindSubjectRows(found.front());
            else
                DelayedBeep();
        }
    }
    else if (const auto* subject = dynamic_cast<const BCSubjectEvent*>(event))
    {
        if (IsActive() && m_jobOpen)
        {
            // A scan matches like a typed match, so a locked table refuses it too.
            const ObjectIDList found =
                m_document.IsMatchTableLocked() ? ObjectIDList() : m_document.FindSubjectsByID(subject->text);
            // A locked table left the list empty above, so it ends in the same beep as an unknown
            // or ambiguous id.
            if (found.size() == 1)
                MatchSelectedWithSubject(found.front());
            else
                DelayedBeep();
        }
    }
    else if (const auto* key = dynamic_cast<const BCKeyEvent*>(event); key && m_matching)
    {
        if (IsActive() && m_jobOpen)
        {
            const ObjectID found =
                m_document.IsMatchTableLocked() ? ObjectID() : m_document.FindSubjectByKey(key->text);
            if (found.IsEmpty())
                DelayedBeep();
            else
                MatchSelectedWithSubject(found);
        }
        // Marked as handled whenever the matching bar is active, even if no job is open or no
        // subject was found.
        if (IsActive())
            key->handled = true;
    }
    return 0;
}

// Lets through only WM_NOTIFY with code 1 and compares the sender with the via list of each kind;
// any other message is answered with 0.
LRESULT CFindAndMatchDlg::WindowProc(UINT message, WPARAM, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return 0;
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || header->code != 1)
        return 0;
    for (LookupKind kind : Kinds)
    {
        if (header->hwndFrom == Lookup(kind).ViaList())
            Reported([&] { ViaChanged(kind); });
    }
    return 0;
}

// The returned kind counts only if one of the two flags was set; for any other object both are
// false and Subjects is just a filler.
LookupKind CFindAndMatchDlg::KindOfEdit(const QObject* edit, bool* find, bool* match) const
{
    *find = *match = false;
    for (LookupKind kind : Kinds)
    {
        if (edit == FindEdit(kind))
        {
            *find = true;
            return kind;
        }
        // Without matching the match edits are null, and a null argument would otherwise pass for
        // one of them.
        if (edit && edit == MatchEdit(kind))
        {
            *match = true;
            return kind;
        }
    }
    return LookupKind::Subjects;
}

// The focused edit decides between match and find, so this relies on the focus still being in the
// edit when the click arrives; with the focus elsewhere the click does nothing.
void CFindAndMatchDlg::PickClicked(LookupKind kind)
{
    QWidget* focus = QApplication::focusWidget();
    // The null test keeps a bar without match edits from taking "no focus" for its match edit and
    // starting a match.
    if (focus && focus == MatchEdit(kind))
        MatchObject(kind);
    else if (focus == FindEdit(kind))
        FindObject(kind);
}

void CFindAndMatchDlg::HidePickLists()
{
    for (LookupKind kind : Kinds)
        Lookup(kind).Hide();
}

void CFindAndMatchDlg::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The windows around the bar (its dock, a floating frame, the main window) tell of moves.
    for (QWidget* around = parentWidget(); around; around = around->parentWidget())
        around->installEventFilter(this);
}

void CFindAndMatchDlg::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // Covers moves of the bar within its parent; moves of the windows around it arrive in
    // eventFilter.
    HidePickLists();
}

// Sees the events of the edits and of the windows around the bar. True swallows the event, and
// false lets the widget handle it as usual.
bool CFindAndMatchDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Only a window that contains the bar counts, since its move shifts the bar on the screen
    // without a moveEvent of the bar itself.
    if ((event->type() == QEvent::Move || event->type() == QEvent::ParentChange) && watched != this &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isAncestorOf(this))
        HidePickLists();
    // A pick list made since the last event gets its click handler.
    for (LookupKind kind : Kinds)
    {
        // Tested on every filtered event but set only once per list, as a list that has a handler
        // is skipped.
        if (CObjectPickList* pick = Lookup(kind).PickList(); pick && !pick->onItemClick)
            pick->onItemClick = [this, kind] { Reported([&] { PickClicked(kind); }); };
    }
    if (event->type() == QEvent::KeyPress)
    {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_imageEdit)
        {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            {
                // Ctrl+Enter is not taken here either, the same as in the object edits below.
                if (key->modifiers() & Qt::ControlModifier)
                    return false;
                Reported([this] { FindImage(); });
                return true;
            }
            return false;
        }
        bool find = false;
        bool match = false;
        const LookupKind kind = KindOfEdit(watched, &find, &match);
        // Key presses that reach a surrounding window pass through this filter too and are left to
        // the base class.
        if (!find && !match)
            return QWidget::eventFilter(watched, event);
        switch (key->key())
        {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (key->modifiers() & Qt::ControlModifier)
                return false; // Ctrl+Enter is the mode's accelerator
            Reported([&] { find ? FindObject(kind) : MatchObject(kind); });
            return true;
        case Qt::Key_Escape:
            Lookup(kind).Hide();
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The arrows move the selection in the list while the focus stays in the edit; they
            // are swallowed even when there is no list.
            if (CObjectPickList* pick = Lookup(kind).PickList())
                key->key() == Qt::Key_Up ? pick->SelectPrev() : pick->SelectNext();
            return true;
        default:
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}
