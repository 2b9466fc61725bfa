// Random changes and lookups of the subjects, families and folders lists, each answer checked
// against a plain model of the lists: records in a vector, searched one by one.
#include "plenwick/document/FamiliesList.h"
#include "plenwick/document/FoldersList.h"
#include "plenwick/document/ItemsList.h"

#include "TestErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// What the model needs to know of each list.
template <typename List> struct ListTraits;
// The traits let one Driver serve three lists. Get hides that this list hands out records through
// GetItem and the other two through GetRecord. kLastOrder is the highest order the Driver passes
// to Begin, so orders 0 to kLastOrder are walked.
template <> struct ListTraits<ItemsList>
{
    using Record = SubjectRecord;
    static constexpr bool kLabels = true;
    static constexpr int kLastOrder = 1;
    static const Record& Get(const ItemsList& list, const ObjectID& id) { return list.GetItem(id); }
};
template <> struct ListTraits<FamiliesList>
{
    using Record = FamilyRecord;
    static constexpr bool kLabels = true;
    // Only families are also walked in order 2, by GID.
    static constexpr int kLastOrder = 2;
    static const Record& Get(const FamiliesList& list, const ObjectID& id) { return list.GetRecord(id); }
};
template <> struct ListTraits<FoldersList>
{
    using Record = FolderRecord;
    // With false, the `if constexpr` branches that name record.label, SetLabel and FindByLabel are
    // discarded for folders, so this list compiles without having them.
    static constexpr bool kLabels = false;
    static constexpr int kLastOrder = 1;
    static const Record& Get(const FoldersList& list, const ObjectID& id) { return list.GetRecord(id); }
};

// Empty equals nothing here, not even another empty text. So records without a key or label are
// not found by an empty text and never take a place in the key index.
bool SameText(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The lists as their users see them. A key or GID is found through the one record that holds
// its place in the index: the first to take it, then, when that one goes or is rekeyed, the
// first in list order with an equal key (a GID has no successor). A label finds its records in
// the order they took the label.
struct ModelRecord
{
    ObjectID id;
    QByteArray gid;
    QString key;
    QString label;
    // Of the records whose non-empty keys are equal ignoring case, exactly one has this set. Add,
    // Remove and SetKey must each keep it so.
    bool keyIndexed = false;
    // Set in Add and not changed later. When the holder is removed, another record with the same
    // GID stays unindexed, and the GID finds nothing until a new record brings it again.
    bool gidIndexed = false;
    // Rises with each label given, so sorting by it gives the order of labelling; 0 means no
    // label.
    int labelTurn = 0;
};

class Model
{
public:
    std::vector<ModelRecord> records;

    // Ids are the same record when they are equivalent in id order ("10" and "010" too).
    static bool SameId(const ObjectID& a, const ObjectID& b)
    {
        return !ObjectIDLess()(a, b) && !ObjectIDLess()(b, a);
    }

    // The pointer leads into the vector, so it holds only until the next Add, Remove or Clear.
    const ModelRecord* Find(const ObjectID& id) const
    {
        for (const ModelRecord& record : records)
            if (SameId(record.id, id))
                return &record;
        return nullptr;
    }

    // Refuses an id equivalent to a held one and then changes nothing. Otherwise the record goes
    // to the end, which makes the order of the vector the order of adding.
    bool Add(const ObjectID& id, const QByteArray& gid, const QString& key, const QString& label)
    {
        if (Find(id))
            return false;
        ModelRecord record;
        record.id = id;
        // A record without a GID gets one made from its id. If the id is empty too, the GID stays
        // empty and is not indexed.
        record.gid = gid.isEmpty() && !id.IsEmpty() ? GidToText(id) : gid;
        record.key = key;
        record.label = label;
        // Both index flags are worked out before push_back, so the new record competes only with
        // those already held.
        record.gidIndexed = !record.gid.isEmpty() && !IndexedGid(record.gid);
        record.keyIndexed = !key.isEmpty() && !IndexedKey(key);
        record.labelTurn = label.isEmpty() ? 0 : ++m_turns;
        records.push_back(record);
        return true;
    }

    bool Remove(const ObjectID& id)
    {
        const auto it = At(id);
        if (it == records.end())
            return false;
        // The key's place must pass on before the erase, since HandOverKey needs the leaving
        // record's key and address.
        HandOverKey(*it);
        records.erase(it);
        return true;
    }

    bool SetKey(const ObjectID& id, const QString& key)
    {
        const auto it = At(id);
        if (it == records.end())
            return false;
        // A change of case only keeps the place. With A "k" holding it and B "K" waiting, setting
        // A to "K" leaves A found; without this branch the place would go to B.
        if (SameText(it->key, key))
        {
            it->key = key;
            return true;
        }
        // This comes before the assignment because the successor is chosen by the old key. It also
        // clears keyIndexed, so the search for the new key two lines down cannot hit this record
        // itself.
        HandOverKey(*it);
        it->key = key;
        it->keyIndexed = !key.isEmpty() && !IndexedKey(key);
        return true;
    }

    bool SetLabel(const ObjectID& id, const QString& label)
    {
        const auto it = At(id);
        if (it == records.end())
            return false;
        it->label = label;
        // Setting the same label again still takes a new turn. Two records with turns 1 and 2 are
        // found in that order; relabel the first and it has turn 3 and comes last.
        it->labelTurn = label.isEmpty() ? 0 : ++m_turns;
        return true;
    }

    ObjectID FindByKey(const QString& key) const
    {
        const ModelRecord* record = IndexedKey(key);
        return record ? record->id : ObjectID();
    }

    // GIDs compare byte by byte, so "g" and "G" are two GIDs. An empty one finds nothing, as it is
    // never indexed.
    ObjectID FindByGID(const QByteArray& gid) const
    {
        const ModelRecord* record = IndexedGid(gid);
        return record ? record->id : ObjectID();
    }

    std::vector<ObjectID> FindByLabel(const QString& label) const
    {
        std::vector<const ModelRecord*> found;
        for (const ModelRecord& record : records)
            if (SameText(record.label, label))
                found.push_back(&record);
        // Every labelled record has its own turn, so there are no ties and the order is fully
        // determined.
        std::sort(found.begin(), found.end(), [](auto a, auto b) { return a->labelTurn < b->labelTurn; });
        std::vector<ObjectID> ids;
        for (const ModelRecord* record : found)
            ids.push_back(record->id);
        return ids;
    }

    /// The record that follows `current` (null: the first) in walking order 1 (ids) or 2 (GIDs).
    const ModelRecord* After(int order, const ModelRecord* current) const
    {
        // One pass finds the smallest record that is strictly greater than `current`. Nothing is
        // remembered between calls, so records added since the last call are taken into account.
        const ModelRecord* next = nullptr;
        for (const ModelRecord& record : records)
        {
            // A record whose GID belongs to another one, or is empty, has no place in the GID
            // index and is left out of that walk.
            if (order == 2 && !record.gidIndexed)
                continue;
            if (current && !Less(order, *current, record))
                continue;
            if (!next || Less(order, record, *next))
                next = &record;
        }
        return next;
    }

    // m_turns goes on counting, which does no harm because turns are only compared with each
    // other.
    void Clear() { records.clear(); }

private:
    // Any order but 1 compares GIDs. Order 0 must not come here: the Driver takes it straight from
    // the vector.
    static bool Less(int order, const ModelRecord& a, const ModelRecord& b)
    {
        return order == 1 ? ObjectIDLess()(a.id, b.id) : GidLess()(a.gid, b.gid);
    }

    // The changeable counterpart of Find, giving end() for an unknown id.
    std::vector<ModelRecord>::iterator At(const ObjectID& id)
    {
        return std::find_if(records.begin(), records.end(),
                            [&](const ModelRecord& r) { return SameId(r.id, id); });
    }

    // At most one indexed record can match, so the first hit is the answer.
    const ModelRecord* IndexedKey(const QString& key) const
    {
        for (const ModelRecord& record : records)
            if (record.keyIndexed && SameText(record.key, key))
                return &record;
        return nullptr;
    }

    const ModelRecord* IndexedGid(const QByteArray& gid) const
    {
        for (const ModelRecord& record : records)
            if (record.gidIndexed && record.gid == gid)
                return &record;
        return nullptr;
    }

    // Passes the key's place to the first other record in list order with an equal key, or to
    // none. A record that does not hold the place changes nothing by leaving.
    void HandOverKey(ModelRecord& leaving)
    {
        if (!leaving.keyIndexed)
            return;
        leaving.keyIndexed = false;
        for (ModelRecord& other : records)
        {
            // The leaving record still has its old key, so without the address check it could win
            // its own place back.
            if (&other != &leaving && SameText(other.key, leaving.key))
            {
                other.keyIndexed = true;
                return;
            }
        }
    }

    int m_turns = 0;
};

// Ids that order as numbers and as texts (a 22-character one is its own GID), keys and labels
// equal ignoring case also beyond ASCII, and given GIDs that meet made ones.
const std::vector<ObjectID> kIds = {
    "1", "2", "10", "010", "a", "b", "B", "abcdefghijklmnopqrstuv", "ABCDEFGHIJKLMNOPQRSTUV", ""};
// The empty text stands twice among ten, so about one pick in five gives a record no key or no
// label.
const std::vector<QString> kTexts = {"",
                                     "",
                                     "k",
                                     "K",
                                     "kk",
                                     "kK",
                                     "x",
                                     QStringLiteral("\u00e9t\u00e9"),
                                     QStringLiteral("\u00c9T\u00c9"),
                                     QStringLiteral("stra\u00dfe")};
// Half of the entries are empty, so about half of the records get a GID made from their id. The
// GID of "1" is also given to other records, which may then hold it before record "1" comes.
std::vector<QByteArray> GivenGids()
{
    return {"", "", "", "", "g", "G", GidToText(ObjectID("1")), "abcdefghijklmnopqrstuv"};
}

// `from` must not be empty, as its size is the divisor.
template <typename T> const T& Pick(std::mt19937& random, const std::vector<T>& from)
{
    return from[random() % from.size()];
}

// Walks and label results are compared by exact text, so "010" in place of the equivalent "10"
// counts as a difference.
std::vector<std::string> Texts(const std::vector<ObjectID>& ids)
{
    std::vector<std::string> texts;
    for (const ObjectID& id : ids)
        texts.push_back(id.Text().toStdString());
    return texts;
}

// Makes the same random change to the list and to the model, and compares the error code with the
// model's answer. The model usually goes first, since its result says whether the list must accept
// or refuse. The run number is the seed, so a failing run can be repeated. A failed ASSERT leaves
// only the method it stands in, so the caller has to ask for fatal failures after each step.
template <typename List> class Driver
{
public:
    using Traits = ListTraits<List>;
    using Record = typename Traits::Record;

    explicit Driver(unsigned run) : m_random(run), m_gids(GivenGids()) {}

    void Step()
    {
        // The limits are running totals out of 100: 30 add, 5 batch, 10 remove, 15 key, 10 label,
        // 2 clear, 8 walk and 20 lookup. A draw of 71, for example, clears both sides.
        const unsigned what = m_random() % 100;
        if (what < 30)
            Add();
        else if (what < 35)
            AddBatch();
        else if (what < 45)
            Remove();
        else if (what < 60)
            SetKey();
        else if (what < 70)
            SetLabel();
        else if (what < 72)
        {
            m_list.Clear();
            m_model.Clear();
        }
        else if (what < 80)
            WalkWhileAdding();
        else
            CheckOne();
    }

    // Every lookup of every text and id the runs use, and every walk.
    void CheckAll()
    {
        for (const QString& key : kTexts)
        {
            CheckKey(key);
            CheckLabel(key);
        }
        for (const QByteArray& gid : m_gids)
            CheckGid(gid);
        for (const ObjectID& id : kIds)
        {
            // GIDs made from ids are asked as well, since most of them are not among the given
            // ones.
            CheckGid(GidToText(id));
            CheckRecord(id);
        }
        for (int order = 0; order <= Traits::kLastOrder; ++order)
            CheckWalk(order);
    }

private:
    Record MakeRecord()
    {
        Record record;
        record.id = Pick(m_random, kIds);
        record.gid = Pick(m_random, m_gids);
        record.key = Pick(m_random, kTexts);
        if constexpr (Traits::kLabels)
            record.label = Pick(m_random, kTexts);
        return record;
    }

    // Folders give an empty label, which the model stores with turn 0.
    static QString LabelOf(const Record& record)
    {
        if constexpr (Traits::kLabels)
            return record.label;
        return QString();
    }

    // The subjects list adds a batch as one record after another, up to the first refused id.
    void AddBatch()
    {
        if constexpr (std::is_same_v<List, ItemsList>)
        {
            std::vector<Record> batch(m_random() % 5);
            for (Record& record : batch)
                record = MakeRecord();
            bool refused = false;
            // Records before the refused one stay, and those after it are not tried. Ids "1", "2",
            // "1", "a" on empty lists leave two records and E_INVALIDARG. The model must go first
            // because the batch is then moved into the list.
            for (const Record& record : batch)
                if (!refused && !m_model.Add(record.id, record.gid, record.key, LabelOf(record)))
                    refused = true;
            ASSERT_EQ(ErrorOf([&] { m_list.AddRecords(std::move(batch)); }), refused ? E_INVALIDARG : S_OK);
            ASSERT_EQ(m_list.GetCount(), static_cast<int>(m_model.records.size()));
        }
        else
            Add();
    }

    void Add()
    {
        const Record record = MakeRecord();
        const int count = m_list.GetCount();
        const bool added = m_model.Add(record.id, record.gid, record.key, LabelOf(record));
        ASSERT_EQ(ErrorOf([&] { m_list.Add(record); }), added ? S_OK : E_INVALIDARG);
        // A refused record must leave the count as it was.
        ASSERT_EQ(m_list.GetCount(), count + (added ? 1 : 0));
    }

    void Remove()
    {
        const ObjectID& id = Pick(m_random, kIds);
        const bool removed = m_model.Remove(id);
        ASSERT_EQ(ErrorOf([&] { m_list.Remove(id); }), removed ? S_OK : E_INVALIDARG);
        // This holds in both cases: the id was removed just now, or it was not held before.
        ASSERT_FALSE(m_list.Contains(id));
    }

    void SetKey()
    {
        const ObjectID& id = Pick(m_random, kIds);
        const QString& key = Pick(m_random, kTexts);
        const bool known = m_model.SetKey(id, key);
        ASSERT_EQ(ErrorOf([&] { m_list.SetKey(id, key); }), known ? S_OK : E_INVALIDARG);
    }

    void SetLabel()
    {
        if constexpr (Traits::kLabels)
        {
            const ObjectID& id = Pick(m_random, kIds);
            const QString& label = Pick(m_random, kTexts);
            const bool known = m_model.SetLabel(id, label);
            ASSERT_EQ(ErrorOf([&] { m_list.SetLabel(id, label); }), known ? S_OK : E_INVALIDARG);
        }
    }

    // Only now and then one lookup, so that changes pile up between lookups.
    void CheckOne()
    {
        switch (m_random() % 5)
        {
        case 0:
            CheckKey(Pick(m_random, kTexts));
            break;
        case 1:
            CheckLabel(Pick(m_random, kTexts));
            break;
        case 2:
            // Asks for a given GID or one made from an id, with even chances.
            CheckGid(m_random() % 2 ? Pick(m_random, m_gids) : GidToText(Pick(m_random, kIds)));
            break;
        case 3:
            CheckRecord(Pick(m_random, kIds));
            break;
        default:
            CheckWalk(static_cast<int>(m_random() % (Traits::kLastOrder + 1)));
        }
    }

    void CheckKey(const QString& key)
    {
        ASSERT_EQ(m_list.FindByKey(key), m_model.FindByKey(key)) << key.toStdString();
    }

    void CheckLabel(const QString& label)
    {
        if constexpr (Traits::kLabels)
        {
            const ObjectIDList found = m_list.FindByLabel(label);
            ASSERT_EQ(Texts(std::vector<ObjectID>(found.begin(), found.end())),
                      Texts(m_model.FindByLabel(label)))
                << label.toStdString();
        }
    }

    void CheckGid(const QByteArray& gid)
    {
        ASSERT_EQ(m_list.FindByGID(gid), m_model.FindByGID(gid)) << gid.toStdString();
    }

    void CheckRecord(const ObjectID& id)
    {
        const ModelRecord* expected = m_model.Find(id);
        ASSERT_EQ(m_list.Contains(id), expected != nullptr);
        if (!expected)
            return;
        // The record is fetched only after both sides agree that the id is held.
        const Record& record = Traits::Get(m_list, id);
        ASSERT_EQ(record.gid, expected->gid);
        ASSERT_EQ(record.key, expected->key);
    }

    void CheckWalk(int order)
    {
        std::vector<ObjectID> walked;
        for (auto p = m_list.Begin(order); p.IsValid(); p = m_list.Next(p))
        {
            walked.push_back(p.Record().id);
            ASSERT_EQ(p.Record().gid, m_model.Find(walked.back())->gid);
        }
        std::vector<ObjectID> expected;
        if (order == 0)
        {
            // Order 0 is the order of adding, which the model's vector keeps through removals.
            for (const ModelRecord& record : m_model.records)
                expected.push_back(record.id);
        }
        else
        {
            for (auto r = m_model.After(order, nullptr); r; r = m_model.After(order, r))
                expected.push_back(r->id);
        }
        ASSERT_EQ(Texts(walked), Texts(expected)) << "order " << order;
    }

    // A walk goes on over records added while it is under way, wherever they fall in its order.
    void WalkWhileAdding()
    {
        const int order = static_cast<int>(m_random() % (Traits::kLastOrder + 1));
        auto p = m_list.Begin(order);
        size_t at = 0; // order 0: the model's index
        const ModelRecord* current = order == 0 ? nullptr : m_model.After(order, nullptr);
        ASSERT_EQ(p.IsValid(), order == 0 ? !m_model.records.empty() : current != nullptr);
        while (p.IsValid())
        {
            // A copy, not a reference, because the Add below may move the model's records.
            const ObjectID expected = order == 0 ? m_model.records[at].id : current->id;
            ASSERT_EQ(p.Record().id, expected) << "order " << order;
            if (m_random() % 3 == 0)
            {
                // In order 0 a new record goes to the end, so `at` stays right. The walk must end:
                // only ten ids exist, so additions run out.
                Add();
                if (order != 0)
                    current = m_model.Find(expected); // the model's vector may have moved
            }
            // The list's position is not renewed after the Add, so it has to stay usable while
            // records are added.
            p = m_list.Next(p);
            if (order == 0)
                ++at;
            else
                current = m_model.After(order, current);
            ASSERT_EQ(p.IsValid(), order == 0 ? at < m_model.records.size() : current != nullptr);
        }
    }

    std::mt19937 m_random;
    std::vector<QByteArray> m_gids;
    List m_list;
    Model m_model;
};
} // namespace

template <typename List> class JobRecordListModelTest : public ::testing::Test
{
};
using RecordLists = ::testing::Types<ItemsList, FamiliesList, FoldersList>;
TYPED_TEST_SUITE(JobRecordListModelTest, RecordLists);

TYPED_TEST(JobRecordListModelTest, RandomChangesAnswerAsTheModel)
{
    for (unsigned run = 1; run <= 300; ++run)
    {
        // Names the run in every failure message, which is the seed needed to repeat it.
        SCOPED_TRACE(run);
        Driver<TypeParam> driver(run);
        for (int step = 0; step < 60; ++step)
        {
            driver.Step();
            // Without this the steps would go on with list and model already apart, and bury the
            // first failure under others.
            if (::testing::Test::HasFatalFailure())
                return;
        }
        driver.CheckAll();
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// A walk over the ids answers as Contains for every order of asking: ids in ascending order
// with repeats and gaps, far jumps ahead, steps back, equivalent ids of other text, and ids
// before the first and after the last.
TEST(JobRecordListIdWalk, AnswersAsContainsInEveryOrderOfAsking)
{
    FoldersList folders;
    std::vector<ObjectID> asked;
    for (int i = 0; i < 60; ++i)
    {
        // Even numbers are held and odd ones are not: i = 5 gives "f010" in the list and "f011"
        // only asked.
        const ObjectID held(QStringLiteral("f%1").arg(i * 2, 3, 10, QLatin1Char('0')));
        FolderRecord record;
        record.id = held;
        folders.Add(record);
        asked.push_back(held);
        asked.emplace_back(QStringLiteral("f%1").arg(i * 2 + 1, 3, 10, QLatin1Char('0'))); // not held
    }
    for (const char* id : {"7", "12"})
    {
        FolderRecord record;
        record.id = ObjectID(id);
        folders.Add(record);
    }
    std::sort(asked.begin(), asked.end(), ObjectIDLess());
    // "007" and "012" are equivalent to the held "7" and "12", while "8" and "1" are not held.
    const std::vector<ObjectID> numbers = {"007", "7", "8", "012", "1"};
    struct Case
    {
        const char* name;
        std::vector<ObjectID> order;
    };
    std::vector<Case> cases = {{"ascending", asked}, {"equivalent numbers", numbers}};
    std::vector<ObjectID> repeats, jumps, mixed;
    for (size_t i = 0; i < asked.size(); ++i)
    {
        // Ids are asked one to four times in a row, by turns.
        repeats.insert(repeats.end(), i % 4 + 1, asked[i]);
        if (i % 25 == 0)
            jumps.push_back(asked[i]);
        // 37 and the 120 ids have no common divisor, so each id is asked once, in the order 0, 37,
        // 74, 111, 28 and so on, with long steps both ways.
        mixed.push_back(asked[(i * 37) % asked.size()]);
    }
    cases.push_back({"repeats", repeats});
    cases.push_back({"jumps far ahead", jumps});
    cases.push_back({"back and forth", mixed});
    cases.push_back({"descending", {asked.rbegin(), asked.rend()}});
    cases.push_back({"before the first and after the last", {"", "0", "f000", "zzz", "f119", "f118", ""}});
    for (const Case& c : cases)
    {
        // One walk serves a whole case, so each answer may depend on where the earlier ones left
        // it. The list's own Contains is the measure.
        auto walk = folders.WalkIds();
        for (size_t i = 0; i < c.order.size(); ++i)
            ASSERT_EQ(walk.Contains(c.order[i]), folders.Contains(c.order[i]))
                << c.name << " at " << i << ": " << c.order[i].Text().toStdString();
    }
}
