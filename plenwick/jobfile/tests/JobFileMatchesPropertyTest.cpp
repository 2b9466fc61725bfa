// Property test of the match rows: random sequences of image additions, insertions, removals
// and renumberings mixed with matching, locking and moving, checked after every step against
// a plain vector model of the table and against the invariants that images keep. One run
// drives the row functions directly, the other the image operations of a real job file.
#include "plenwick/jobfile/tests/JobFileImagesTestSupport.h"
#include "plenwick/jobfile/tests/JobFileMatchesTestSupport.h"
#include "plenwick/settings/Options.h"

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace
{
// Applies one random sequence of steps to a job's match table and to a plain vector, Model, and
// compares the two as it goes. RunSteps draws a step, sends image changes through an ImageDriver
// and the other changes straight to the document, and repeats the step on the model by row index.
// The back end makes the row keys, so the model leaves the key of a new row empty and Compare
// adopts it. Later steps address rows by these keys, so Compare has to follow each step that can
// change rows. RowDriver calls the row functions itself, while SlotDriver reaches them through
// real images.
struct ModelRow
{
    QString key; // empty until the back end's new key is adopted
    int number = 0;
    MatchTarget target;
    uint32_t flags = 0;
};

// Image numbers start at 1, so 0 marks a row without an image.
bool HasImage(const ModelRow& r)
{
    return r.number != 0;
}
bool HasTarget(const ModelRow& r)
{
    return r.target.kind != 0;
}
bool IsLocked(const ModelRow& r)
{
    return (r.flags & MatchTable::LockedFlag) != 0;
}
// The flags do not count: a locked row with neither image nor target is still blank and can be
// removed or reused.
bool IsFullyBlank(const ModelRow& r)
{
    return !HasImage(r) && !HasTarget(r);
}

// Trades the target alone; key, number and flags stay with the row, so a primary mark does not
// travel with a sliding target.
void SwapTarget(ModelRow& r, MatchTarget& carried)
{
    std::swap(r.target, carried);
}

// The table as a vector, each operation written the plain way, by index.
struct Model
{
    std::vector<ModelRow> rows;
    // `noShift` makes AddImageRow insert a row instead of passing numbers on; `slide` makes
    // MatchRow push an occupied row's target down instead of replacing it.
    bool noShift = false;
    bool slide = false;

    int Size() const { return static_cast<int>(rows.size()); }
    int FindNumber(int n) const
    {
        for (int i = 0; i < Size(); ++i)
            if (rows[i].number == n)
                return i;
        return -1;
    }
    int FindKey(const QString& key) const
    {
        for (int i = 0; i < Size(); ++i)
            if (rows[i].key == key)
                return i;
        return -1;
    }
    // The row of the smallest number above n; the end when there is none.
    int NextImage(int n) const
    {
        int best = Size();
        for (int i = 0; i < Size(); ++i)
            if (rows[i].number > n && (best == Size() || rows[i].number < rows[best].number))
                best = i;
        return best;
    }
    void InsertAt(int index, const ModelRow& row) { rows.insert(rows.begin() + index, row); }

    // Gives image n a row while targets stay where they are, so numbers move past them. With rows
    // numbered 1, 3, 4 and n = 2, the second row takes 2, the third takes 3, and a new last row
    // gets 4. A locked row ends the passing on: the carried number then gets a new row just before
    // it.
    void AddImageRow(int n)
    {
        if (FindNumber(n) >= 0)
            return;
        // Starts at the next higher number and steps back over rows without an image, so the first
        // of several waiting rows is filled first.
        int p = NextImage(n);
        while (p > 0 && !HasImage(rows[p - 1]))
            --p;
        if (p == Size())
            rows.push_back({{}, n, {}, 0});
        else if (!HasImage(rows[p]))
            rows[p].number = n;
        else if (!noShift && !IsLocked(rows[p]))
        {
            int carried = n;
            while (p < Size() && HasImage(rows[p]) && !IsLocked(rows[p]))
                std::swap(rows[p++].number, carried);
            if (p < Size() && !HasImage(rows[p]))
                rows[p].number = carried;
            else
                InsertAt(p, {{}, carried, {}, 0});
        }
        else
            InsertAt(p, {{}, n, {}, 0});
    }
    // A row with a target outlives its image and waits for another one. The numbers keep a gap
    // until RenumberMatchRows closes it.
    void RemoveImageRow(int n)
    {
        const int i = FindNumber(n);
        if (i < 0)
            return;
        if (HasTarget(rows[i]))
            rows[i].number = 0;
        else
            rows.erase(rows.begin() + i);
    }
    void RenumberImageRow(int newNumber, int oldNumber)
    {
        if (const int i = FindNumber(oldNumber); i >= 0)
            rows[i].number = newNumber;
    }
    // Numbers follow table order and rows without an image are passed over: 1, 0, 3 becomes 1, 0,
    // 2.
    void RenumberMatchRows()
    {
        int next = 1;
        for (ModelRow& r : rows)
            if (r.number != 0)
                r.number = next++;
    }
    // Matching by image number replaces the target even in a locked row and takes the lock off;
    // the primary flag stays.
    void MatchNumber(int n, const MatchTarget& t)
    {
        if (const int i = FindNumber(n); i >= 0)
        {
            rows[i].target = t;
            rows[i].flags &= ~MatchTable::LockedFlag;
            return;
        }
        // Unlike AddImageRow, this steps back over fully blank rows only, since a row with a
        // target would lose it here. A reused row keeps its key but starts with no flags.
        int p = NextImage(n);
        while (p > 0 && IsFullyBlank(rows[p - 1]))
            --p;
        if (p < Size() && IsFullyBlank(rows[p]))
            rows[p] = {rows[p].key, n, t, 0};
        else
            InsertAt(p, {{}, n, t, 0});
    }
    // Puts t in row p and hands each displaced target one row down until a row without a target
    // takes the last. Targets A, B, none with X at row 0 become X, A, B. At a locked row with a
    // target, or at the end, the carried target gets a new row without an image. An empty t opens
    // a gap at p.
    void SlideDown(int p, const MatchTarget& t)
    {
        MatchTarget carried = t;
        while (p < Size() && HasTarget(rows[p]) && !IsLocked(rows[p]))
            SwapTarget(rows[p++], carried);
        if (p < Size() && !HasTarget(rows[p]))
            rows[p].target = carried;
        else
            InsertAt(p, {{}, 0, carried, 0});
    }
    // The mirror of SlideDown, starting at the row above p. With targets A, B, p = 2 and an empty
    // t, row 1 is emptied, row 0 takes B, and A goes into a new row at the top, giving A, B, none.
    // After a stop at row q the new row goes to q + 1, which is 0 when the top was passed.
    void SlideUp(int p, const MatchTarget& t)
    {
        MatchTarget carried = t;
        int q = p - 1;
        while (q >= 0 && HasTarget(rows[q]) && !IsLocked(rows[q]))
            SwapTarget(rows[q--], carried);
        if (q >= 0 && !HasTarget(rows[q]))
            rows[q].target = carried;
        else
            InsertAt(q + 1, {{}, 0, carried, 0});
    }
    // With `slide` on, a locked occupied row keeps its target and the new one gets a row inserted
    // before it. With `slide` off the target is replaced and the flags stay, unlike in
    // MatchNumber.
    void MatchRow(int i, const MatchTarget& t)
    {
        if (slide && HasTarget(rows[i]))
            SlideDown(i, t);
        else
            rows[i].target = t;
    }
    // Without this guard, a locked row with a target or the table's end would get a needless blank
    // row inserted by SlideDown.
    void MoveRight(int p)
    {
        if (p < Size() && !IsLocked(rows[p]))
            SlideDown(p, {});
    }
    // Here p is a boundary: the rows before it move, so p may be the table's size, and it is the
    // row above that must be unlocked.
    void MoveLeft(int p)
    {
        if (p > 0 && !IsLocked(rows[p - 1]))
            SlideUp(p, {});
    }
    // Goes back to the start of the unbroken run of unlocked targets, so the whole run moves: with
    // A, B, C and p = 2 the gap opens at row 0, not at row 2.
    void SlideRight(int p)
    {
        while (p > 0 && HasTarget(rows[p - 1]) && !IsLocked(rows[p - 1]))
            --p;
        MoveRight(p);
    }
    // Goes forward past the run's last target first, so that MoveLeft takes the targets from p
    // onward along with those before it.
    void SlideLeft(int p)
    {
        while (p < Size() && HasTarget(rows[p]) && !IsLocked(rows[p]))
            ++p;
        MoveLeft(p);
    }
    // The image number stays. A row that had no image becomes fully blank but remains in the table
    // until blanks are removed or it is reused.
    void Unmatch(int i)
    {
        rows[i].target = {};
        rows[i].flags &= ~(MatchTable::LockedFlag | MatchTable::PrimaryFlag);
    }
    void SetFlag(int i, uint32_t bit, bool on)
    {
        rows[i].flags = on ? rows[i].flags | bit : rows[i].flags & ~bit;
    }
    // One object has at most one primary row per kind, so the mark is cleared from its rows before
    // it is set here. A misc target has no object id, so marking it leaves other misc rows alone.
    void SetPrimary(int i, bool on)
    {
        const MatchTarget t = rows[i].target;
        if (on && t.kind != 0 && !t.objectId.IsEmpty())
            for (ModelRow& r : rows)
                if (r.target.kind == t.kind && r.target.objectId == t.objectId)
                    r.flags &= ~MatchTable::PrimaryFlag;
        SetFlag(i, MatchTable::PrimaryFlag, on);
    }
    void RemoveAllBlanks() { rows.erase(std::remove_if(rows.begin(), rows.end(), IsFullyBlank), rows.end()); }
};

// Few targets for many steps, so the same object often sits in several rows at once. RunSteps
// draws an index below 6, which has to match the number of entries.
const MatchTarget kTargets[] = {
    {ObjectKindSubject, ObjectID("s1"), {}}, {ObjectKindSubject, ObjectID("s2"), {}},
    {ObjectKindSubject, ObjectID("s3"), {}}, {ObjectKindFolder, ObjectID("f1"), {}},
    {ObjectKindFamily, ObjectID("y1"), {}},  {ObjectKindMisc, {}, QStringLiteral("misc")},
};

// How the images of a run change: through the row functions, or through the image slots.
class ImageDriver
{
public:
    virtual ~ImageDriver() = default;
    // `count` is the number of images before the call, here and in InsertAt; the new image gets
    // number count + 1.
    virtual void AddAtEnd(int count) = 0;
    virtual void InsertAt(int number, int count) = 0;
    virtual void Remove(int number) = 0;
    virtual void Renumber() = 0;
    virtual void SetNoShift(bool on) = 0;
    /// Checks what the driver knows of the images against the model; empty when all agree.
    virtual QString Check(const Model&) { return {}; }
};

// The row functions, called in the order the image operations call them.
class RowDriver : public ImageDriver
{
public:
    explicit RowDriver(MatchesDocument& doc) : m_doc(doc) {}
    void AddAtEnd(int count) override { m_doc.AddImageRow(count + 1); }
    void InsertAt(int number, int count) override
    {
        // From the highest number down, so that no two rows share a number on the way. For an
        // insertion at 2 of 3, 3 becomes 4, then 2 becomes 3, and 2 is free for the new row.
        for (int old = count; old >= number; --old)
            m_doc.RenumberImageRow(old + 1, old);
        m_doc.AddImageRow(number);
    }
    void Remove(int number) override
    {
        // Removal leaves a gap in the numbers, so the renumbering has to come second.
        m_doc.RemoveImageRow(number);
        m_doc.RenumberMatchRows();
    }
    void Renumber() override { m_doc.RenumberMatchRows(); }
    void SetNoShift(bool on) override { m_doc.SetNoShift(on); }

private:
    MatchesDocument& m_doc;
};

class SlotJob : public imagestest::TestJob
{
public:
    using TestJob::TestJob;
    // Reaches the back end's member directly, so the switch changes no row by itself.
    void SetNoShift(bool on) { m_matchNoShift = on; }
};

// The image slots of a real job file: AddImage at the end or at a position, DeleteImage and
// RenumberImages; every image must keep its own row.
class SlotDriver : public ImageDriver
{
public:
    explicit SlotDriver(SlotJob& job) : m_job(job) {}
    void AddAtEnd(int) override { m_ids << Add(-1); }
    // Image numbers count from 1 but positions from 0: number 2 is inserted at position 1, in the
    // job and in m_ids alike.
    void InsertAt(int number, int) override { m_ids.insert(number - 1, Add(number - 1)); }
    void Remove(int number) override { m_job.DeleteImage(m_ids.takeAt(number - 1)); }
    void Renumber() override { m_job.RenumberImages(IndividualImageType, 0); }
    void SetNoShift(bool on) override { m_job.SetNoShift(on); }
    // Compare has to run first, as the row keys read here are empty in the model until it has
    // adopted them.
    QString Check(const Model& model) override
    {
        for (int i = 0; i < m_ids.size(); ++i)
        {
            if (m_job.GetImageNumber(m_ids.at(i)) != i + 1)
                return QStringLiteral("image %1 has number %2")
                    .arg(i + 1)
                    .arg(m_job.GetImageNumber(m_ids.at(i)));
            const int row = model.FindNumber(i + 1);
            if (row < 0 ||
                m_job.GetImageMatchRow(m_ids.at(i)).Text() != model.rows[static_cast<size_t>(row)].key)
                return QStringLiteral("image %1 is not in its row").arg(i + 1);
        }
        return {};
    }

private:
    ObjectID Add(int position)
    {
        return m_job.AddImage(IndividualImageType, position, imagestest::Picture(QStringLiteral("p.jpg")), 0,
                              {});
    }
    SlotJob& m_job;
    // The ids in the order of the image numbers: entry 0 is image 1. Check relies on this order.
    ObjectIDList m_ids;
};

// Compares the back end's rows with the model's, adopting the keys of rows the step made.
void Compare(CTheDocumentZQB& doc, Model& model, const std::set<QString>& keysBefore)
{
    const MatchRowList rows = doc.GetMatchRows();
    ASSERT_EQ(rows.size(), model.Size());
    for (int i = 0; i < model.Size(); ++i)
    {
        ModelRow& m = model.rows[static_cast<size_t>(i)];
        const MatchRow& r = rows.at(i);
        // A new row may not reuse a key that was in the table before the step, not even that of a
        // row the step removed. Once adopted, the key has to stay the same in later steps.
        if (m.key.isEmpty())
        {
            ASSERT_EQ(keysBefore.count(r.key.Text()), 0u) << "row " << i << " should be new";
            m.key = r.key.Text();
        }
        ASSERT_EQ(r.key.Text(), m.key) << "row " << i;
        ASSERT_EQ(r.number, m.number) << "row " << i;
        ASSERT_EQ(r.kind, m.target.kind) << "row " << i;
        ASSERT_EQ(r.objectId, m.target.objectId) << "row " << i;
        ASSERT_EQ(r.miscText, m.target.miscText) << "row " << i;
        ASSERT_EQ(r.flags, m.flags) << "row " << i;
        // The rows refer to their images by number in these runs, so the image id has to stay
        // empty.
        ASSERT_TRUE(r.imageId.IsEmpty());
    }
    // The indexes agree with the rows.
    for (const ModelRow& m : model.rows)
        if (m.number != 0)
        {
            const auto p = doc.GetMatchTable().FindByImageNumber(m.number);
            ASSERT_TRUE(p.valid) << m.number;
            ASSERT_EQ(p.Row().key.Text(), m.key);
        }
    for (const MatchTarget& t : kTargets)
    {
        // The misc target has no object id to look matches up by.
        if (t.objectId.IsEmpty())
            continue;
        // Collected as sets because the order in which the lookup returns the rows is not part of
        // the check.
        std::set<QString> expected;
        for (const ModelRow& m : model.rows)
            if (m.target.kind == t.kind && m.target.objectId == t.objectId)
                expected.insert(m.key);
        const ObjectIDList found = t.kind == ObjectKindSubject  ? doc.GetSubjectMatches(t.objectId)
                                   : t.kind == ObjectKindFolder ? doc.GetFolderMatches(t.objectId)
                                                                : doc.GetFamilyMatches(t.objectId);
        std::set<QString> actual;
        for (const ObjectID& key : found)
            actual.insert(key.Text());
        ASSERT_EQ(actual, expected);
    }
}

// Every image 1..count has exactly one row, and image numbers grow in table order.
void CheckImages(const Model& model, int count)
{
    std::vector<int> numbers;
    for (const ModelRow& m : model.rows)
        if (m.number != 0)
            numbers.push_back(m.number);
    std::vector<int> expected(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        expected[static_cast<size_t>(i)] = i + 1;
    // One comparison catches a missing, a doubled and a misplaced number: for three images 1, 3, 2
    // fails just as 1, 2 does.
    ASSERT_EQ(numbers, expected);
}

// `steps` random steps from `start`, each checked against the model.
void RunSteps(CTheDocumentZQB& doc, ImageDriver& images, unsigned start, int steps)
{
    // The standard fixes this engine's output but not that of its distributions, so taking the
    // remainder makes a given `start` repeat the same steps with any library.
    std::mt19937 rng(start);
    const auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Model model;
    int count = 0; // individual images, numbered 1..count
    constexpr int kMaxImages = 12;

    for (int stepNo = 0; stepNo < steps; ++stepNo)
    {
        std::set<QString> keysBefore;
        for (const ModelRow& m : model.rows)
            keysBefore.insert(m.key);
        const auto anyRow = [&] { return pick(model.Size()); };
        const MatchTarget& target = kTargets[pick(6)];
        QString step;
        // Adding, inserting and removing images have two chances in 14 each, the other steps one.
        // A step that cannot be done, such as removing from no images, is skipped but still
        // counts.
        switch (pick(14))
        {
        case 0:
        case 1:
            if (count >= kMaxImages)
                continue;
            step = QStringLiteral("add %1").arg(count + 1);
            // The driver gets the count before the addition, the model the number of the new
            // image.
            images.AddAtEnd(count);
            model.AddImageRow(++count);
            break;
        case 2:
        case 3:
        {
            if (count >= kMaxImages)
                continue;
            // One place more than there are images: count + 1 inserts behind the last one.
            const int at = 1 + pick(count + 1);
            step = QStringLiteral("insert %1 of %2").arg(at).arg(count);
            images.InsertAt(at, count);
            for (int old = count; old >= at; --old)
                model.RenumberImageRow(old + 1, old);
            model.AddImageRow(at);
            ++count;
            break;
        }
        case 4:
        case 5:
        {
            if (count == 0)
                continue;
            const int at = 1 + pick(count);
            step = QStringLiteral("remove %1").arg(at);
            images.Remove(at);
            model.RemoveImageRow(at);
            model.RenumberMatchRows();
            --count;
            break;
        }
        case 6:
            step = QStringLiteral("renumber");
            images.Renumber();
            model.RenumberMatchRows();
            break;
        case 7:
        {
            if (count == 0)
                continue;
            const int n = 1 + pick(count);
            step = QStringLiteral("match number %1").arg(n);
            switch (target.kind)
            {
            case ObjectKindSubject:
                doc.MatchImageNumberToSubject(n, target.objectId);
                break;
            case ObjectKindFolder:
                doc.MatchImageNumberToFolder(n, target.objectId);
                break;
            case ObjectKindFamily:
                doc.MatchImageNumberToFamily(n, target.objectId);
                break;
            default:
                doc.MatchImageNumberToMisc(n, target.miscText);
                break;
            }
            model.MatchNumber(n, target);
            break;
        }
        case 8:
        {
            if (model.Size() == 0)
                continue;
            const int i = anyRow();
            model.slide = pick(2) == 0;
            // The back end takes this setting from the global options, so both sides have to be
            // switched before the match; the fixtures restore it afterwards.
            GetOptions().matchTableSlide = model.slide;
            step = QStringLiteral("match row %1 slide %2").arg(i).arg(model.slide);
            const ObjectID key(model.rows[static_cast<size_t>(i)].key);
            switch (target.kind)
            {
            case ObjectKindSubject:
                doc.MatchImageToSubject(key, target.objectId);
                break;
            case ObjectKindFolder:
                doc.MatchImageToFolder(key, target.objectId);
                break;
            case ObjectKindFamily:
                doc.MatchImageToFamily(key, target.objectId);
                break;
            default:
                doc.MatchImageToMisc(key, target.miscText);
                break;
            }
            model.MatchRow(i, target);
            break;
        }
        case 9:
        {
            if (model.Size() == 0)
                continue;
            const int i = anyRow();
            // Locks two times in three, so locked rows build up and the stops at them are reached
            // often.
            const bool on = pick(3) != 0;
            step = QStringLiteral("lock %1 %2").arg(i).arg(on);
            doc.SetMatchLocked(ObjectID(model.rows[static_cast<size_t>(i)].key), on);
            model.SetFlag(i, MatchTable::LockedFlag, on);
            break;
        }
        case 10:
        {
            const int i = pick(model.Size() + 1); // the end included
            // An empty key stands for the end of the table, which the model writes as index
            // Size().
            const ObjectID key =
                i == model.Size() ? ObjectID() : ObjectID(model.rows[static_cast<size_t>(i)].key);
            const int kind = pick(4);
            step = QStringLiteral("move %1 at %2").arg(kind).arg(i);
            switch (kind)
            {
            case 0:
                doc.MoveMatchesRight(key);
                model.MoveRight(i);
                break;
            case 1:
                doc.MoveMatchesLeft(key);
                model.MoveLeft(i);
                break;
            case 2:
                doc.SlideMatchesRight(key);
                model.SlideRight(i);
                break;
            default:
                doc.SlideMatchesLeft(key);
                model.SlideLeft(i);
                break;
            }
            break;
        }
        case 11:
        {
            if (model.Size() == 0)
                continue;
            const int i = anyRow();
            const ObjectID key(model.rows[static_cast<size_t>(i)].key);
            if (pick(2) == 0)
            {
                step = QStringLiteral("unmatch %1").arg(i);
                doc.Unmatch(key);
                model.Unmatch(i);
            }
            else
            {
                step = QStringLiteral("primary %1").arg(i);
                doc.SetMatchPrimary(key, true);
                model.SetPrimary(i, true);
            }
            break;
        }
        case 12:
            step = QStringLiteral("remove blanks");
            doc.RemoveAllBlankMatches();
            model.RemoveAllBlanks();
            break;
        default:
            model.noShift = !model.noShift;
            images.SetNoShift(model.noShift);
            // The switch changes no row, so there is nothing to compare; its effect shows when a
            // later image is added.
            continue;
        }
        SCOPED_TRACE(QStringLiteral("step %1: %2").arg(stepNo).arg(step).toStdString());
        Compare(doc, model, keysBefore);
        // A failed ASSERT leaves only the function it is in, so the loop has to stop itself. Going
        // on after a mismatch would address rows by wrong or empty keys.
        if (::testing::Test::HasFailure())
            return;
        CheckImages(model, count);
        ASSERT_EQ(images.Check(model), QString());
        if (::testing::Test::HasFailure())
            return;
    }
}

class MatchRowsPropertyTest : public ::testing::TestWithParam<unsigned>
{
protected:
    // RunSteps changes the global slide option, so the old value is kept and put back for the
    // tests that follow.
    MatchRowsPropertyTest() : m_oldSlide(GetOptions().matchTableSlide) {}
    ~MatchRowsPropertyTest() override { GetOptions().matchTableSlide = m_oldSlide; }

private:
    bool m_oldSlide;
};

// ImagesTest is already a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class MatchRowsThroughImagesTest : public imagestest::ImagesTest,
                                   public ::testing::WithParamInterface<unsigned>
{
protected:
    MatchRowsThroughImagesTest() : m_oldSlide(GetOptions().matchTableSlide) {}
    ~MatchRowsThroughImagesTest() override { GetOptions().matchTableSlide = m_oldSlide; }

private:
    bool m_oldSlide;
};
} // namespace

TEST_P(MatchRowsPropertyTest, RowFunctionsKeepTheTableInStepWithTheModel)
{
    MatchesFixture f;
    RowDriver images(f.doc);
    RunSteps(f.doc, images, GetParam(), 300);
}

// Range leaves out its end, so this makes 40 runs with the starts 1 to 40.
INSTANTIATE_TEST_SUITE_P(Runs, MatchRowsPropertyTest, ::testing::Range(1u, 41u));

TEST_P(MatchRowsThroughImagesTest, ImageOperationsKeepTheTableInStepWithTheModel)
{
    SlotJob job(&owner);
    // Sequential numbering keeps the images at 1 to count, as the model and SlotDriver::Check
    // expect.
    ASSERT_TRUE(job.NewFile(Path("matches.zqb"), CTheDocumentZQB::kNewSequentialNumbering, {}, false));
    SlotDriver images(job);
    RunSteps(job, images, GetParam(), 150);
}

// Eight runs, 101 to 108, with half the steps of the direct runs, since here each image change
// works on a real job file.
INSTANTIATE_TEST_SUITE_P(Runs, MatchRowsThroughImagesTest, ::testing::Range(101u, 109u));
