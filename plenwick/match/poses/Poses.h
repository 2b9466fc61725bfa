// CPoses: the program-wide pose settings of the Poses mode: the pose sets, how poses are offered
// (off, from the current set, numbered 1 to N) and what "Get next" looks for. They live for the
// running program only. It is an event source of its own: every setter fires its own event and
// then PosesChangeEvent.
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "shared/foundation/Event.h"
#include "shared/foundation/EventSource.h"

#include <QString>
#include <QStringList>

#include <vector>

/// The order of pose names: a name whose leading decimal value (as _wtoi reads it) is not 0 is a
/// number and comes first, by value; all other names follow, compared without regard to case.
/// Names neither of which is less than the other are the same pose ("01" and "1").
using PoseNameLess = PoseOrderLess;
/// A set of pose names in pose order.
using PoseNameSet = std::set<QString, PoseNameLess>;

// The events of CPoses (no payload; receivers read CPoses).
class PosesAssignChange : public Event
{
};
class PosesCurrentSetChange : public Event
{
};
class PosesToNumberChange : public Event
{
};
class PosesFindReqChange : public Event
{
};
class PosesAutoFindNextChange : public Event
{
};
class PosesSetsChange : public Event
{
};
class PosesChangeEvent : public Event
{
};

class CPoses : public EventSource
{
public:
    /// One pose set: its key, the description shown, its pose names in their order (empty names
    /// stay).
    struct PoseSet
    {
        QString key;
        QString description;
        QStringList poses;
        bool operator==(const PoseSet&) const = default;
    };

    CPoses() = default;
    ~CPoses() override;

    /// The one instance of the program, made on first use.
    static CPoses& Instance();

    void SetAssign(int mode);
    void SetCurrentSet(const QString& key);
    void SetAssignToNumber(int number);
    void SetFindRequirements(bool primary, bool pose, bool retouching);
    void SetAutoFindNext(bool on);
    /// Empties the sets; fires nothing.
    void ClearSets();
    /// Appends a copy of the set; fires nothing.
    void AddSet(const PoseSet& set);

    /// The pose names on offer: Assign 1 the poses of the first set whose key is CurrentSet
    /// (exact), Assign 2 "1" to "AssignToNumber", otherwise none.
    QStringList OfferedPoses() const;
    /// The first set with that key (exact), or null.
    const PoseSet* FindSet(const QString& key) const;

    std::vector<PoseSet> Sets;
    int Assign = 1;
    QString CurrentSet;
    int AssignToNumber = 1;
    bool FindRequiresPrimary = true;
    bool FindRequiresPose = true;
    bool FindRequiresRetouching = true;
    bool AutoFindNext = true;

private:
    void Fire(const Event& specific);
};

/// Whether some pose of `required` is not in `present` (same pose by PoseNameLess).
bool PosesMissing(const QStringList& required, const PoseSet& present);
