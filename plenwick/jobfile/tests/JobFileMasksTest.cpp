// The job file's masks on real job files: ids from content, the decoded copies, the links from
// images and the removal of unused masks when the job is saved.
#include "plenwick/jobfile/tests/JobFileGraphicsSupport.h"

#include "shared/foundation/MyException.h"

namespace
{
// Runs a job's masks against real files: a test makes a job, stores bitmaps with AddMask and asks
// for them again by the id it returns. Saving drops masks that no image is linked to, so a test
// that needs a mask after a save first enters an image in `images` and links it through MaskLinks.
// Decoded bitmaps are cached between calls, which is why some tests load a mask before the step
// that should remove or flush it. Pointer equality tells a cached bitmap from a newly loaded one.
const QString kMasks = QStringLiteral("@Masks");
} // namespace

using JobFileMasksTest = GraphicsJobTest;

TEST_F(JobFileMasksTest, TheSameBitmapIsOneMaskAndKeepsItsFirstCode)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("masks.zqb"), 0, {}, false));
    // Saved before the mask is added, so that the modified state checked below can come from
    // AddMask alone.
    ASSERT_TRUE(job.Save());
    const ObjectID id = job.AddMask(testsupport::MakeBmpBitmap(20, 10, 4), QStringLiteral("oval"));
    EXPECT_EQ(id.Text().size(), 22);
    EXPECT_TRUE(job.IsModified());
    // The mask id is the content key the graphics give the same bitmap.
    EXPECT_EQ(id.Text(),
              job.GraphicKey(GraphicValue(testsupport::MakeBmpBitmap(20, 10, 4).Get(), GraphicContentKey{})));
    job.images["1"];
    job.MaskLinks().Link("1", id); // an image uses it, so the save keeps it
    ASSERT_TRUE(job.Save());

    // Same pixels under another code: the stored mask wins, so the id stays, "square" is dropped
    // and the job, just saved, is not marked modified.
    const ObjectID again = job.AddMask(testsupport::MakeBmpBitmap(20, 10, 4), QStringLiteral("square"));
    EXPECT_EQ(again, id);
    EXPECT_FALSE(job.IsModified());
    EXPECT_EQ(job.GetMaskCode(id), QStringLiteral("oval"));
    EXPECT_EQ(job.GetMasks(), ObjectIDList{id});
    // An unknown id is no error here: the code comes back empty and the bitmap null.
    EXPECT_EQ(job.GetMaskCode(QStringLiteral("unknown")), QString());
    EXPECT_FALSE(job.GetMaskBitmap(QStringLiteral("unknown"), 0, false));
}

TEST_F(JobFileMasksTest, TurnedMasksAreLoadedOnceAndServedFromTheCache)
{
    GraphicsJob job;
    PropertyMap properties;
    properties.insert(QStringLiteral("DraftSize"), 600); // the reduced copy is smaller than the mask
    ASSERT_TRUE(job.NewFile(Path("turn.zqb"), 0, properties, false));
    const ObjectID id = job.AddMask(testsupport::MakeBmpBitmap(40, 10, 4), QStringLiteral("wide"));

    const BitmapPtr full = job.GetMaskBitmap(id, 0, true);
    EXPECT_EQ(WidthOf(full.Get()), 40);
    // Turn 2 leaves a 40 by 10 mask 40 wide, so the width cannot tell it from turn 0 and the
    // pointer has to. Turn 1 below swaps the sides and gives width 10.
    const BitmapPtr turned = job.GetMaskBitmap(id, 2, true);
    EXPECT_EQ(WidthOf(turned.Get()), 40);
    EXPECT_NE(turned.Get(), full.Get());
    EXPECT_EQ(job.GetMaskBitmap(id, 2, true).Get(), turned.Get()); // the same object: loaded once
    const BitmapPtr quarter = job.GetMaskBitmap(id, 1, true);
    EXPECT_EQ(WidthOf(quarter.Get()), 10);
    const BitmapPtr draft = job.GetMaskBitmap(id, 0, false);
    EXPECT_GT(WidthOf(draft.Get()), 0);
    EXPECT_LT(WidthOf(draft.Get()), 40);

    // `turned` and `draft` are still held here, so a newly loaded bitmap cannot reuse their
    // addresses and the pointer comparisons hold.
    job.FlushGraphicCaches(); // the full-size copies only
    EXPECT_NE(job.GetMaskBitmap(id, 2, true).Get(), turned.Get());
    EXPECT_EQ(job.GetMaskBitmap(id, 0, false).Get(), draft.Get());
}

TEST_F(JobFileMasksTest, OnlyMasksThatImagesUseSurviveTheSave)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("purge.zqb"), 0, {}, false));
    job.images["1"];
    job.images["2"];
    job.images["3"];
    const ObjectID unused = job.AddMask(testsupport::MakeBmpBitmap(8, 8, 1), QStringLiteral("unused"));
    const ObjectID shared = job.AddMask(testsupport::MakeBmpBitmap(8, 8, 2), QStringLiteral("shared"));
    const ObjectID single = job.AddMask(testsupport::MakeBmpBitmap(8, 8, 3), QStringLiteral("single"));
    job.MaskLinks().Link("1", shared);
    job.MaskLinks().Link("2", shared);
    job.MaskLinks().Link("3", single);
    // Loaded before the save to put a copy in the cache; otherwise the check after the save would
    // say nothing about cached copies.
    ASSERT_TRUE(job.GetMaskBitmap(unused, 0, false));
    ASSERT_TRUE(job.Save());
    EXPECT_FALSE(job.GetMaskBitmap(unused, 0, false)); // gone with its stream and cached copy
    ObjectIDList expected{shared, single};
    // Ids come from the bitmap content, not from the order of adding, so the expected list is
    // sorted the way GetMasks returns it.
    std::sort(expected.begin(), expected.end(), ObjectIDLess());
    EXPECT_EQ(job.GetMasks(), expected);

    // Images deleted while they used a mask lose their link; the mask goes when no image is left.
    job.images.erase("2");
    // The mask `shared` still has image 1, while `single` loses its one user, image 3, and goes
    // with the next save.
    job.images.erase("3");
    ASSERT_TRUE(job.Save());
    EXPECT_EQ(job.GetMasks(), ObjectIDList{shared});
    EXPECT_EQ(job.MaskLinks().GetOne("2"), ObjectID());
    EXPECT_EQ(ElementNames(job.GetRootStorage(), kMasks),
              (QStringList{QStringLiteral("-") + shared.Text(), QStringLiteral("@Links"),
                           QStringLiteral("@List")}));
    ASSERT_TRUE(job.Close());

    GraphicsJob reopened;
    reopened.images["1"];
    ASSERT_TRUE(reopened.OpenFile(Path("purge.zqb"), 0));
    EXPECT_EQ(reopened.GetMasks(), ObjectIDList{shared});
    EXPECT_EQ(reopened.GetMaskCode(shared), QStringLiteral("shared"));
    EXPECT_EQ(reopened.MaskLinks().GetOne("1"), shared);
    EXPECT_EQ(WidthOf(reopened.GetMaskBitmap(shared, 0, true).Get()), 8);
}

TEST_F(JobFileMasksTest, AFailedStoreReturnsNoIdAndLeavesTheJobUnchanged)
{
    const QString path = Path("readonly.zqb");
    {
        // The file has to exist and be closed before it can be opened read-only below.
        GraphicsJob job;
        ASSERT_TRUE(job.NewFile(path, 0, {}, false));
        ASSERT_TRUE(job.Save());
        ASSERT_TRUE(job.Close());
    }
    GraphicsJob job;
    ASSERT_TRUE(job.OpenFile(path, CTheDocumentZQB::kOpenReadOnly));
    // The read-only file makes the store fail with an exception, and by then the mask may be
    // neither listed nor the job marked modified. The same is asked of AddGraphic below.
    EXPECT_THROW(job.AddMask(testsupport::MakeBmpBitmap(8, 8, 1), QStringLiteral("m")), CMyException);
    EXPECT_FALSE(job.IsModified());
    EXPECT_TRUE(job.GetMasks().isEmpty());
    EXPECT_THROW(job.AddGraphic(GraphicValue::kBitmap, testsupport::MakeBmpBitmap(8, 8, 1), nullptr, -1,
                                nullptr, QString()),
                 CMyException);
    EXPECT_FALSE(job.IsModified());
    EXPECT_TRUE(job.GetGraphics().isEmpty());
}

TEST_F(JobFileMasksTest, DeletedAndDamagedMasksGiveNoBitmap)
{
    GraphicsJob job;
    ASSERT_TRUE(job.NewFile(Path("damaged.zqb"), 0, {}, false));
    const ObjectID id = job.AddMask(testsupport::MakeBmpBitmap(8, 8, 1), QStringLiteral("m"));
    const ObjectID other = job.AddMask(testsupport::MakeBmpBitmap(8, 8, 2), QStringLiteral("n"));
    {
        // The stream cut short after its first length.
        ComPtr<IStorage> masks = job.OpenSubStorage(job.GetRootStorage(), kMasks, false);
        // `other` has not been loaded yet, so no cached copy can hide the damage. The scope
        // releases storage and stream before GetMaskBitmap needs them, as structured storage
        // refuses a second open of an element in use.
        ComPtr<IStream> stream = job.OpenSubStream(masks.Get(), QStringLiteral("-") + other.Text(), false);
        ULARGE_INTEGER size{};
        size.QuadPart = 6;
        ASSERT_EQ(stream->SetSize(size), S_OK);
    }
    EXPECT_FALSE(job.GetMaskBitmap(other, 0, true));
    // Fills the cache first, so that the null after DeleteMask shows that the cached copy went
    // too.
    ASSERT_TRUE(job.GetMaskBitmap(id, 0, false));
    job.DeleteMask(id);
    EXPECT_TRUE(job.IsModified());
    EXPECT_FALSE(job.GetMaskBitmap(id, 0, false));
    // The stream is gone at once, without waiting for a save.
    EXPECT_FALSE(ElementNames(job.GetRootStorage(), kMasks).contains(QStringLiteral("-") + id.Text()));
}
