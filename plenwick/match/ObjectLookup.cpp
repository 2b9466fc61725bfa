/*
 * Answers typed text with the objects whose name or chosen detail begins with it. A choice in the
 * via list gives a field key, the key decides which text of each object goes into a sorted
 * multimap, and a keystroke reads one run of that map into a popup. Marking the index stale does
 * no work by itself; the next rebuild does it. Typed and stored texts pass through the same
 * folding, and the popup's items and its key list are filled and emptied together, so a position
 * in one serves for the other.
 */
#include "plenwick/match/ObjectLookup.h"

#include "platform/com/ComError.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/match/MatchLogInternal.h"
#include "shared/controls/MenuList.h"
#include "shared/window/SystemInfo.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

QString FoldLookupText(const QString& text)
{
    return text.toCaseFolded();
}

// A subject's name as the lists show it ("Dubois, Anna") in the form of its lookup text
// ("Dubois Anna"): the comma after the last name and the blanks after it are one blank.
static QString SubjectNameForm(const QString& text)
{
    static const QRegularExpression comma(QStringLiteral(",\\s*"));
    return QString(text).replace(comma, QStringLiteral(" "));
}

QString ObjectLookup::IndexText(const QString& text) const
{
    // Only a subject's name takes the comma form; a detail value keeps its commas. With the name
    // as key, "Dubois, Anna" becomes "dubois anna", which begins the stored "dubois anna marie".
    return FoldLookupText(m_kind == LookupKind::Subjects && m_viaKey.isEmpty() ? SubjectNameForm(text)
                                                                               : text);
}

ObjectID CObjectPickList::GetCurrentKey() const
{
    const int current = GetCurSel();
    return current >= 0 && current < keys.size() ? keys[current] : ObjectID();
}

void CObjectPickList::OnItemClick(int)
{
    if (onItemClick)
        onItemClick();
}

ObjectLookup::ObjectLookup(CTheDocument& document, LookupKind kind, QWidget* bar)
    : m_document(document), m_kind(kind), m_bar(bar)
{
    CMenuList::RegisterWindowClass();
    m_via = new CMenuList;
    static const UINT viaIds[3] = {3038, 3039, 3420};
    const UINT id =
        kind == LookupKind::Folders ? viaIds[0] : (kind == LookupKind::Subjects ? viaIds[1] : viaIds[2]);
    m_via->Create(QStringLiteral("hqeMenuListCtl"), QString(), WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                  RECT{0, 0, 120, 20}, bar, id);
    m_via->setObjectName(QStringLiteral("menulist%1").arg(id));
    m_via->setMinimumHeight(20);
    m_showTimer = new QTimer(bar);
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(250);
    QObject::connect(m_showTimer, &QTimer::timeout, bar, [this] { Show(); });
}

ObjectLookup::~ObjectLookup()
{
    // The popup is a top-level window owned by the bar: it goes with the lookup.
    delete m_pick;
}

DetailsFields ObjectLookup::KindFields() const
{
    switch (m_kind)
    {
    case LookupKind::Folders:
        return m_document.GetFolderFields();
    case LookupKind::Subjects:
        return m_document.GetSubjectFields();
    case LookupKind::Families:
        return m_document.GetFamilyFields();
    }
    return DetailsFields();
}

ObjectIDList ObjectLookup::Objects() const
{
    switch (m_kind)
    {
    case LookupKind::Folders:
        return m_document.GetFolders();
    case LookupKind::Subjects:
        return m_document.GetSubjects();
    case LookupKind::Families:
        return m_document.GetFamilies();
    }
    return ObjectIDList();
}

// Value 0 stands for the name and value n for entry n - 1 of m_fields, so 3 means entry 2; a value
// that is not a VT_I4 counts as the name.
int ObjectLookup::CurrentViaValue() const
{
    Variant value;
    m_via->GetCurValue(value.GetAddress());
    if (value.vt != VT_I4)
        return 0;
    return int(value.lVal);
}

void ObjectLookup::FillViaList()
{
    m_via->ResetContent();
    m_via->AddItem(Variant(LONG(0)), QStringLiteral("[name]"));
    for (int i = 0; i < m_fields.GetCount(); ++i)
        m_via->AddItem(Variant(LONG(i + 1)), m_fields.GetAt(i).name);
    m_via->update();
}

void ObjectLookup::SelectName()
{
    m_via->SetCurValue(Variant(LONG(0)));
    m_via->update();
}

bool ObjectLookup::RefreshViaList()
{
    const int v = CurrentViaValue();
    QString remembered;
    // The key is read before m_fields is replaced, since the value is only a position in the old
    // list. A field chosen as 3 that now comes first is selected again as 1.
    if (v >= 1 && v - 1 < m_fields.GetCount())
        remembered = m_fields.GetAt(v - 1).key;
    m_fields = KindFields();
    FillViaList();
    if (v <= 0 || remembered.isEmpty())
    {
        SelectName();
        return false;
    }
    for (int i = 0; i < m_fields.GetCount(); ++i)
    {
        if (m_fields.GetAt(i).key == remembered)
        {
            m_via->SetCurValue(Variant(LONG(i + 1)));
            m_via->update();
            return false;
        }
    }
    SelectName();
    return true;
}

void ObjectLookup::OnViaChanged()
{
    // Without this, Rebuild would return at once and keep the index of the former key.
    m_stale = true;
    Rebuild();
}

QString ObjectLookup::LookupText(const ObjectID& object) const
{
    if (m_viaKey.isEmpty())
    {
        switch (m_kind)
        {
        case LookupKind::Folders:
            return m_document.GetFolderName(object);
        case LookupKind::Families:
            return m_document.GetFamilyName(object);
        case LookupKind::Subjects:
            // Missing parts still leave their blanks: without a middle name the text is "Dubois
            // Anna " with a blank at its end, which a prefix search does not mind.
            return m_document.GetSubjectLastName(object) + QLatin1Char(' ') +
                   m_document.GetSubjectFirstName(object) + QLatin1Char(' ') +
                   m_document.GetSubjectMiddleName(object);
        }
    }
    Variant value;
    switch (m_kind)
    {
    case LookupKind::Folders:
        value = m_document.GetFolderDetail(object, m_viaKey);
        break;
    case LookupKind::Subjects:
        value = m_document.GetSubjectDetail(object, m_viaKey);
        break;
    case LookupKind::Families:
        value = m_document.GetFamilyDetail(object, m_viaKey);
        break;
    }
    // An object without a value gives an empty text, which Rebuild leaves out of the index.
    if (value.vt == VT_EMPTY || value.vt == VT_NULL)
        return QString();
    return QString::fromStdU16String(value.ToText());
}

QString ObjectLookup::ListText(const ObjectID& object) const
{
    switch (m_kind)
    {
    case LookupKind::Folders:
        return m_document.GetFolderListText(object, ObjectID());
    case LookupKind::Subjects:
        return m_document.GetSubjectListText(object, ObjectID());
    case LookupKind::Families:
        return m_document.GetFamilyListText(object, ObjectID());
    }
    return QString();
}

void ObjectLookup::Rebuild()
{
    if (!m_stale)
        return;
    const int v = CurrentViaValue();
    m_viaKey = v >= 1 && v - 1 < m_fields.GetCount() ? m_fields.GetAt(v - 1).key : QString();
    m_index.clear();
    for (const ObjectID& object : Objects())
    {
        // The try stands inside the loop so that a value that fails to convert costs only its own
        // object's entry.
        try
        {
            const QString text = LookupText(object);
            if (!text.isEmpty())
                m_index.emplace(IndexText(text), object);
        }
        catch (const _com_error&)
        {
            qCDebug(MatchLog) << "lookup text of" << object.Text() << "left out: it does not convert";
        }
    }
    // Cleared last: an exception that leaves the loop keeps the index stale, and the next call
    // builds it again.
    m_stale = false;
}

void ObjectLookup::Update(const QString& text, QLineEdit* edit)
{
    // An empty prefix would match every entry, so the offer is emptied instead.
    if (text.isEmpty())
    {
        Hide();
        if (m_pick)
        {
            m_pick->ResetContent();
            m_pick->keys.clear();
        }
        return;
    }
    Rebuild();
    // Folded after Rebuild, which may change m_viaKey and with it the form IndexText gives.
    const QString folded = IndexText(text);
    Place(edit);
    m_pick->SetRedraw(FALSE);
    m_pick->ResetContent();
    m_pick->keys.clear();
    // The map is sorted, so texts with the same beginning lie side by side: for "ada" the walk
    // starts at the first text not below it, takes "adams16" and "adams32", and ends at "baker1".
    for (auto it = m_index.lower_bound(folded); it != m_index.end() && it->first.startsWith(folded); ++it)
    {
        m_pick->AddItem(ListText(it->second));
        m_pick->keys.push_back(it->second);
    }
    // A sole match becomes current, so GetCurrentKey gives it without a click.
    if (m_pick->GetCount() == 1)
        m_pick->SetCurSel(0);
    m_pick->SetRedraw(TRUE);
}

void ObjectLookup::Place(QLineEdit* edit)
{
    if (!m_pick)
    {
        CPickList::RegisterWindowClass();
        m_pick = new CObjectPickList;
        // The size is 128 by 64 dialog units, four to the base width and eight to the base height:
        // a base of 8 by 16 gives 256 by 128 pixels.
        const LONG base = GetDialogBaseUnits();
        const int width = LOWORD(uintptr_t(base)) * 128 / 4;
        const int height = HIWORD(uintptr_t(base)) * 64 / 8;
        m_pick->Create(0, WS_POPUP | WS_BORDER | PLS_SIZEGRIP, RECT{0, 0, width, height}, m_bar, 0);
        // A click in the list leaves the focus in the edit, whose bar acts on the clicked item.
        m_pick->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
        m_pick->setAttribute(Qt::WA_ShowWithoutActivating);
        m_pick->setObjectName(QStringLiteral("PickList%1").arg(int(m_kind)));
        m_pick->setFont(m_bar->font());
    }
    // Each call starts the wait over: calls at 0 and 100 ms show the list at 350 ms. A list
    // already visible is just moved.
    m_showTimer->stop();
    const QPoint corner = edit->mapToGlobal(QPoint(0, edit->height()));
    m_pick->move(corner);
    m_showTimer->start();
}

void ObjectLookup::Show()
{
    m_showTimer->stop();
    if (m_pick)
        m_pick->ShowWindow(SW_SHOWNA);
}

void ObjectLookup::Hide()
{
    // Stopped before the popup is looked at, as a timeout still pending would show the list again
    // after it was hidden.
    m_showTimer->stop();
    if (!m_pick)
        return;
    if (::GetCapture() == m_bar)
        ::ReleaseCapture();
    m_pick->hide();
}

bool ObjectLookup::IsShown() const
{
    return m_pick && m_pick->isVisible();
}

void ObjectLookup::Reset()
{
    m_via->ResetContent();
    m_via->update();
    // The fields go together with the via items, so no leftover value can pick one of them.
    m_fields = DetailsFields();
    m_index.clear();
    m_stale = true;
    Hide();
}
