// LutList: the process-wide registration of lists, and the list's Archive and registry forms.
#include "shared/imaging/LutList.h"

#include "platform/win/RegistryStore.h"
#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"
#include "shared/imaging/ImagingLogInternal.h"

#include <mutex>
#include <set>

namespace
{
// Lists are made on worker threads too (the imports), so the set is guarded.
struct Registry
{
    // Held around each change and each walk of the set; functions that fill or copy a single list
    // do not take it.
    std::mutex mutex;
    // Plain addresses, not owned: construction inserts a list and its destructor erases it, so no
    // entry outlives its list.
    std::set<LutList*> lists;
};

Registry& Lists()
{
    // Made on first use, so a list with static storage can register during start-up. It is then
    // complete before that list is, and so is destroyed after it, when the list's destructor no
    // longer needs it.
    static Registry registry;
    return registry;
}

const std::u16string LutsSection = u"LUTs";

std::u16string Wide(const QString& s)
{
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), s.size());
}
} // namespace

LutList::LutList()
{
    std::lock_guard<std::mutex> lock(Lists().mutex);
    Lists().lists.insert(this);
}

// Delegating to the default constructor registers the copy under its own address; a defaulted copy
// constructor would leave it out of ClearAllLutLists.
LutList::LutList(const LutList& other) : LutList()
{
    luts = other.luts;
}

// Only the contents are copied, as both objects are already registered.
LutList& LutList::operator=(const LutList& other)
{
    luts = other.luts;
    return *this;
}

LutList::~LutList()
{
    std::lock_guard<std::mutex> lock(Lists().mutex);
    Lists().lists.erase(this);
}

void ClearAllLutLists()
{
    // The lock keeps lists from being made or destroyed during the walk. Clearing a list's LUTs
    // does not come back to the registry, so the mutex is not taken twice.
    std::lock_guard<std::mutex> lock(Lists().mutex);
    for (LutList* list : Lists().lists)
        list->luts.clear();
}

LutRef FindLutByKey(const LutList& list, const QString& key)
{
    for (const LutRef& lut : list.luts)
        if (lut.key == key)
            return lut;
    return LutRef();
}

void ReadLutList(Archive& ar, LutList& list)
{
    ReadKnownSchema(ar, __FILE__, __LINE__);
    list.luts.clear();
    uint32_t count = 0;
    ar.ReadValue(count);
    // A skipped record still uses up one of the count: with a count of 3 and one bad record, at
    // most two LUTs are added.
    for (uint32_t i = 0; i < count && ar.Remaining() > 0; ++i)
    {
        try
        {
            // A fresh object for each record, so nothing carries over from the one before, and it
            // joins the list only after a complete read.
            LutRef lut;
            ReadLut(ar, lut);
            list.luts.push_back(std::move(lut));
        }
        catch (const std::exception&)
        {
            // A bad record is skipped; the next one starts where this one stopped.
            LogSwallowedException(ImagingLog(), "a LUT record was skipped");
        }
    }
}

void WriteLutList(Archive& ar, const LutList& list)
{
    ar.WriteSchema(0x0100);
    ar.WriteValue(static_cast<uint32_t>(list.luts.size()));
    for (const LutRef& lut : list.luts)
        WriteLut(ar, lut);
}

void LoadLutList(RegistryStore& profile, const QString& entry, LutList& list)
{
    std::vector<BYTE> bytes;
    if (!profile.GetProfileBinary(LutsSection, Wide(entry), bytes) || bytes.empty())
        return;
    try
    {
        ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
        ReadLutList(ar, list);
    }
    catch (const std::exception&)
    {
        // What was read stays; a bad value never stops the program.
        LogSwallowedException(ImagingLog(), "the LUT list was read in part");
    }
}

void SaveLutList(RegistryStore& profile, const QString& entry, const LutList& list)
{
    ArchiveMemory ar(4000);
    try
    {
        WriteLutList(ar, list);
    }
    catch (const std::exception&)
    {
        // Store whatever was written.
        LogSwallowedException(ImagingLog(), "the LUT list was written in part");
    }
    // Runs after a failed write too. The count goes out before the records, so a partial value may
    // announce more than it holds; ReadLutList copes by stopping at the end of the data.
    profile.WriteProfileBinary(LutsSection, Wide(entry), ar.Data(), static_cast<size_t>(ar.Size()));
}
