/*
 * Keeps the pose settings in one shared object and tells receivers about changes. A setter writes
 * its field before it calls Fire, so a receiver reading CPoses finds the new value; the event goes
 * out even if the value is unchanged. Code that rebuilds Sets must send its own event once the
 * list is complete.
 */
#include "plenwick/match/poses/Poses.h"

CPoses::~CPoses() = default;

CPoses& CPoses::Instance()
{
    static CPoses instance;
    return instance;
}

void CPoses::Fire(const Event& specific)
{
    Notify(&specific);
    const PosesChangeEvent change;
    Notify(&change);
}

void CPoses::SetAssign(int mode)
{
    Assign = mode;
    Fire(PosesAssignChange());
}

void CPoses::SetCurrentSet(const QString& key)
{
    CurrentSet = key;
    Fire(PosesCurrentSetChange());
}

void CPoses::SetAssignToNumber(int number)
{
    AssignToNumber = number;
    Fire(PosesToNumberChange());
}

void CPoses::SetFindRequirements(bool primary, bool pose, bool retouching)
{
    FindRequiresPrimary = primary;
    FindRequiresPose = pose;
    FindRequiresRetouching = retouching;
    Fire(PosesFindReqChange());
}

void CPoses::SetAutoFindNext(bool on)
{
    AutoFindNext = on;
    Fire(PosesAutoFindNextChange());
}

void CPoses::ClearSets()
{
    Sets.clear();
}

void CPoses::AddSet(const PoseSet& set)
{
    Sets.push_back(set);
}

// The pointer leads into Sets, so ClearSets or AddSet can invalidate it.
const CPoses::PoseSet* CPoses::FindSet(const QString& key) const
{
    for (const PoseSet& set : Sets)
        if (set.key == key)
            return &set;
    return nullptr;
}

QStringList CPoses::OfferedPoses() const
{
    QStringList poses;
    if (Assign == 1)
    {
        if (const PoseSet* set = FindSet(CurrentSet))
            poses = set->poses;
    }
    else if (Assign == 2)
    {
        // AssignToNumber 3 offers "1", "2", "3"; 0 or less offers nothing.
        for (int n = 1; n <= AssignToNumber; ++n)
            poses << QString::number(n);
    }
    return poses;
}

bool PosesMissing(const QStringList& required, const PoseSet& present)
{
    for (const QString& pose : required)
        if (!present.count(pose))
            return true;
    return false;
}
