// ObjectLookup: one kind's lookup unit of a find bar (folders, subjects or families): the via
// list that chooses the lookup key (the name or one detail field), the index from folded lookup
// texts to object keys, rebuilt only when stale, and the pick list that offers, as the user
// types, every object whose lookup text starts with the typed text.
#pragma once

#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/ObjectID.h"
#include "shared/controls/PickList.h"

#include <QString>

#include <functional>
#include <map>

class CMenuList;
class CTheDocument;
class QLineEdit;
class QTimer;
class QWidget;

enum class LookupKind
{
    Folders,
    Subjects,
    Families
};

/// The popup list of one kind: its items' object keys, index-parallel to the items; a click on
/// an item goes to the bar.
class CObjectPickList : public CPickList
{
public:
    std::function<void()> onItemClick;
    ObjectIDList keys;

    /// The object key of the current item; empty when none is current.
    ObjectID GetCurrentKey() const;
    void OnItemClick(int index) override;
};

class ObjectLookup
{
public:
    ObjectLookup(CTheDocument& document, LookupKind kind, QWidget* bar);
    ~ObjectLookup();

    LookupKind Kind() const { return m_kind; }
    /// The via list (made with the bar; the bar places it).
    CMenuList* ViaList() const { return m_via; }
    CObjectPickList* PickList() const { return m_pick; }
    const QString& ViaKey() const { return m_viaKey; }
    bool IsStale() const { return m_stale; }
    void MarkStale() { m_stale = true; }
    /// The lookup texts in index order with their objects (for tests).
    const std::multimap<QString, ObjectID>& Index() const { return m_index; }

    /// Empties the via list and fills "[name]" and the kind's fields.
    void FillViaList();
    /// The kind's field list changed: keeps the chosen field when it is still there, else falls
    /// back to "[name]" and returns true (the caller then runs the via change).
    bool RefreshViaList();
    /// Selects via value 0 ("[name]") without notifying.
    void SelectName();
    /// The user (or the job set-up) chose a via value: the index is rebuilt at once.
    void OnViaChanged();
    /// Rebuilds the index while it is stale.
    void Rebuild();
    /// The type-ahead for the text of `edit`.
    void Update(const QString& text, QLineEdit* edit);
    /// Places the pick list under the edit and starts its 250 ms show timer.
    void Place(QLineEdit* edit);
    /// Shows the pick list without activating it (the show timer's end).
    void Show();
    void Hide();
    /// Empties the via list (no job).
    void Reset();
    bool IsShown() const;

private:
    /// The index's form of a lookup text or of a typed text.
    QString IndexText(const QString& text) const;

    QString LookupText(const ObjectID& object) const;
    QString ListText(const ObjectID& object) const;
    ObjectIDList Objects() const;
    DetailsFields KindFields() const;
    int CurrentViaValue() const;

    CTheDocument& m_document;
    LookupKind m_kind;
    QWidget* m_bar;
    CMenuList* m_via = nullptr;
    CObjectPickList* m_pick = nullptr;
    QTimer* m_showTimer = nullptr;
    DetailsFields m_fields;
    QString m_viaKey;
    std::multimap<QString, ObjectID> m_index;
    bool m_stale = true;
};

/// The text folded to the one letter case both sides of a lookup use.
QString FoldLookupText(const QString& text);
