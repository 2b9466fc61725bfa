// The document's own image operations: import positions, purge, selection requests, turns,
// labels, backgrounds and the lookup and preview commands.
#include "plenwick/document/ImageImportPosition.h"

#include "ImageOpsTestSupport.h"
#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/imaging/ImageAdjustments.h"

#include <gtest/gtest.h>

namespace
{
// The 4 x 3 size appears in no expectation, so a test that only needs some picture can use this
// one.
BitmapPtr SmallBitmap()
{
    return testsupport::MakeBitmap(4, 3);
}
} // namespace

// Gives each test a job of five images with the ids "1" to "5" at positions 0 to 4. The import
// position settings live outside the document, so the fixture saves them before a test changes
// them and puts them back afterwards.
class ImageImport : public ImageOpsFixture
{
protected:
    void SetUp() override
    {
        ImageOpsFixture::SetUp();
        m_saved = GetImageImportPosition();
        // The ids go straight into the list instead of through AddImage, so the log is still empty
        // when a test starts.
        for (int i = 1; i <= 5; ++i)
            BackEnd().images.append(ObjectID(QString::number(i)));
    }
    void TearDown() override
    {
        // GetImageImportPosition returns a reference to settings that outlive the document.
        // Without this line the mode and position left by one test would carry over into the next.
        GetImageImportPosition() = m_saved;
        ImageOpsFixture::TearDown();
    }
    // Imports with number 1. The table test shows that a job without indexed images takes its
    // place from the position settings, as the number turns up in none of the expected calls.
    ObjectID Import() { return Document().ImportBitmap(1, SmallBitmap(), "pic", 0, ImageAdjustments()); }

    ImageImportPosition m_saved;
};

// Each row sets the position settings, imports one picture and checks the back-end call, the
// settings afterwards and whether an id came back. For example {1, false, 2} must call "add -2 2
// pic" and leave mode 1 at position 3, while the same row with fromStart set leaves the position
// at 2.
TEST_F(ImageImport, PositionModesCallAndMoveOn)
{
    // The job has 5 images (positions 0-4).
    const struct
    {
        int mode;
        bool fromStart;
        int position;
        // The first log line the import must cause; an empty text means that the back end must not
        // be called at all.
        const char* call;
        int modeAfter;
        int positionAfter;
        // False when ImportBitmap must return an empty id. For position 7 the call is still
        // logged, but the back end finds no such image among five and returns an empty id, so the
        // position must not move.
        bool imported;
    } table[] = {
        // mode start  P   back-end call      M'  P'
        {0, false, 2, "add -2 -1 pic", 0, 2, true}, // after the last image
        {0, true, 2, "add -2 0 pic", 0, 2, true},   // before the first image
        {1, false, 2, "add -2 2 pic", 1, 3, true},  // insert at P, P moves on
        {1, true, 2, "add -2 2 pic", 1, 2, true},   // reverse: at P, which stays
        {2, false, 2, "replace -2 2", 2, 3, true},  // replace at P, P moves on
        {2, false, 4, "replace -2 4", 0, -1, true}, // the last image: back to adding
        {2, true, 2, "replace -2 2", 2, 1, true},   // walking backwards
        {2, true, 0, "replace -2 0", 0, -1, true},  // the first image: back to adding
        {2, false, 7, "replace -2 7", 2, 7, false}, // nothing replaced: P stays
        {3, false, 2, "", 3, 2, false},             // an unknown mode imports nothing
    };
    for (const auto& row : table)
    {
        // An import writes to these settings, so each row sets all three again and does not depend
        // on the row before it.
        GetImageImportPosition() = ImageImportPosition{row.mode, row.fromStart, row.position};
        // Cleared for each row, because only the first log line is compared and it has to come
        // from this import.
        BackEnd().log.clear();
        const ObjectID id = Import();
        const std::string call = BackEnd().log.empty() ? "" : BackEnd().log.front();
        EXPECT_EQ(call, row.call) << row.mode << row.fromStart << row.position;
        EXPECT_EQ(GetImageImportPosition().mode, row.modeAfter) << row.call;
        EXPECT_EQ(GetImageImportPosition().position, row.positionAfter) << row.call;
        EXPECT_EQ(!id.IsEmpty(), row.imported) << row.call;
    }
}

TEST_F(ImageImport, IndexedJobsPutByNumberAndRefuseNumbersBelowOne)
{
    // With this flag the import goes to PutIndexedImage, which takes an image number counted from
    // 1 instead of a position.
    BackEnd().indexed = true;
    GetImageImportPosition() = ImageImportPosition{1, false, 2};
    // Number 0 must be refused before the back end is reached, hence both the empty id and the
    // empty log.
    EXPECT_TRUE(Document().ImportBitmap(0, SmallBitmap(), "pic", 0, ImageAdjustments()).IsEmpty());
    EXPECT_TRUE(BackEnd().log.empty());
    EXPECT_EQ(Document().ImportBitmap(3, SmallBitmap(), "pic", 0, ImageAdjustments()), ObjectID("idx3"));
    EXPECT_EQ(BackEnd().log, (std::vector<std::string>{"put -2 3"}));
    EXPECT_EQ(GetImageImportPosition().position, 2); // the position settings are not consulted
}

// The mask must go onto another bitmap object than the caller's, so that the caller's picture
// stays as it was. The test therefore compares the pointers and then asks both bitmaps whether
// they have a mask.
TEST_F(ImageImport, AMaskGoesOntoACopyOfTheSource)
{
    GetImageImportPosition() = ImageImportPosition{};
    const BitmapPtr source = SmallBitmap();
    const BitmapPtr mask = SmallBitmap();
    Document().ImportImage(1, source, "pic", mask, "/pics/a.png", 0, ImageAdjustments());
    // The back end stores the item on adding, replacing and putting alike, so this check holds
    // whichever of these calls the default settings lead to.
    const ImageImportItem& item = BackEnd().lastItem;
    ASSERT_TRUE(item.bitmap);
    EXPECT_NE(item.bitmap.Get(), source.Get());
    BOOL hasMask = FALSE;
    item.bitmap->GetHasMask(&hasMask);
    EXPECT_TRUE(hasMask);
    source->GetHasMask(&hasMask);
    EXPECT_FALSE(hasMask);
    EXPECT_EQ(item.sourcePath, QStringLiteral("/pics/a.png"));
    EXPECT_EQ(item.name, QStringLiteral("pic"));

    // Without a source there is nothing to copy the mask onto.
    try
    {
        Document().ImportImage(1, BitmapPtr(), "pic", mask, QString(), 0, ImageAdjustments());
        // Reached only if the import returns normally; without it a missing exception would let
        // the test pass.
        ADD_FAILURE() << "no error";
    }
    catch (const _com_error& e)
    {
        EXPECT_EQ(e.Error(), E_POINTER);
    }
}

using ImagePurge = ImageOpsFixture;

// For each object, the primary row stays, or the last one added if none is primary. "anna" has s1,
// s2 and s3 with s2 primary, so s1 and s3 go; "ben" has no primary row, so t3 stays and t1 and t2
// go. Images with poses, folder matches and single rows stay, while unmatched images go as well.
TEST_F(ImagePurge, UnnecessaryImagesKeepThePrimaryOrTheLastRowOfEachObject)
{
    ScriptedAnswers ui;
    ui.purgeCriterion = 1;
    // Exactly one answer is scripted, so a second question would fail the test.
    ui.answers = {IDYES};
    auto& b = BackEnd();
    b.AddMatched("s1", 2, "anna");
    b.AddMatched("s2", 2, "anna", true); // primary
    b.AddMatched("s3", 2, "anna");
    b.AddMatched("t1", 2, "ben"); // none primary: the last stays
    b.AddMatched("t2", 2, "ben");
    b.AddMatched("t3", 2, "ben");
    b.AddMatched("p1", 2, "cara"); // posed images stay
    b.AddMatched("p2", 2, "cara");
    b.poses["p1"] = PoseSet{QStringLiteral("1")};
    b.AddMatched("f1", 1, "class"); // folder matches are never purged this way
    b.AddMatched("f2", 1, "class");
    b.AddMatched("solo", 4, "family");    // a single row is kept
    b.AddMatched("u1", 0, "");            // unmatched row
    b.images.append(ObjectID("norow"));   // no row at all
    b.groupImages.append(ObjectID("g1")); // group images are never purged

    Document().OnImagesPurge();
    EXPECT_EQ(ui.messages,
              QStringList{"This action cannot be undone. Are you sure you want to purge these images?"});
    EXPECT_EQ(ui.styles.at(0), MB_YESNO | MB_ICONQUESTION | 0x100u);
    // Matched images must be unmatched row by row before the single delete call. u1 and norow have
    // no match to undo, so they appear only in the delete line, which follows the order of the
    // image list.
    EXPECT_EQ(b.log, (std::vector<std::string>{"unmatch r-s1", "unmatch r-s3", "unmatch r-t1", "unmatch r-t2",
                                               "delete s1 s3 t1 t2 u1 norow"}));
    // One begin and one end event must enclose the whole purge, however many images it removes.
    EXPECT_EQ(Events().names, (QStringList{testsupport::EventName<ImageMultipleBeginEvent>(),
                                           testsupport::EventName<ImageMultipleEndEvent>()}));
}

// With criterion 0 the spare match of "anna" stays too, although neither of its images is primary.
// Nothing is unmatched, and only u1 is deleted.
TEST_F(ImagePurge, UnmatchedOnlyLeavesMatchedImages)
{
    ScriptedAnswers ui;
    ui.purgeCriterion = 0;
    ui.answers = {IDYES};
    BackEnd().AddMatched("s1", 2, "anna");
    BackEnd().AddMatched("s2", 2, "anna");
    BackEnd().AddMatched("u1", 0, "");
    Document().OnImagesPurge();
    EXPECT_EQ(BackEnd().log, (std::vector<std::string>{"delete u1"}));
}

TEST_F(ImagePurge, RefusingTheDialogOrTheQuestionChangesNothing)
{
    // This unmatched image would be purged if either refusal were ignored, which gives the empty
    // log at the end its meaning.
    BackEnd().AddMatched("u1", 0, "");
    {
        // The inner blocks end each script before the next one starts. Here the criterion keeps
        // its default of -1, so the dialog is cancelled and the question must not follow.
        ScriptedAnswers ui; // dialog cancelled
        Document().OnImagesPurge();
        EXPECT_EQ(ui.purgeDialogs, 1);
        EXPECT_TRUE(ui.messages.isEmpty());
    }
    {
        ScriptedAnswers ui;
        ui.purgeCriterion = 0;
        ui.answers = {IDNO};
        Document().OnImagesPurge();
    }
    EXPECT_TRUE(BackEnd().log.empty());
    EXPECT_TRUE(Events().names.empty());
}

using ImageSelection = ImageOpsFixture;

// A request that finds no image must return false or 0 and fire no event. With three images the
// valid numbers are 1 to 3, so 0 and 4 are tried as the nearest wrong ones.
TEST_F(ImageSelection, SelectRequestsGoOutOnlyForImagesTheJobHas)
{
    auto& b = BackEnd();
    b.images = {ObjectID("1"), ObjectID("2"), ObjectID("3")};
    b.names["1"] = "a.jpg";
    b.names["3"] = "a.jpg";
    EXPECT_FALSE(Document().SelectImage(ObjectID()));
    EXPECT_FALSE(Document().SelectImage("9"));
    EXPECT_FALSE(Document().SelectImageNumber(0));
    EXPECT_FALSE(Document().SelectImageNumber(4));
    EXPECT_TRUE(Events().selects.empty());

    EXPECT_TRUE(Document().SelectImageNumber(2));
    ASSERT_EQ(Events().selects.size(), 1u);
    // A request for one image carries flag 0 and the id itself; a request by name carries flag 1,
    // an empty id and the list of ids.
    EXPECT_EQ(Events().selects[0].flag, 0);
    EXPECT_EQ(Events().selects[0].id, ObjectID("2"));
    EXPECT_EQ(Events().selects[0].mode, 2);

    EXPECT_EQ(Document().SelectImagesByName("none.jpg"), 0);
    EXPECT_EQ(Events().selects.size(), 1u);
    // Two images share this name, so the result is 2, yet both travel in one event, in number
    // order.
    EXPECT_EQ(Document().SelectImagesByName("a.jpg"), 2);
    ASSERT_EQ(Events().selects.size(), 2u);
    EXPECT_EQ(Events().selects[1].flag, 1);
    EXPECT_TRUE(Events().selects[1].id.IsEmpty());
    EXPECT_EQ(Events().selects[1].ids, (QList<ObjectID>{ObjectID("1"), ObjectID("3")}));
}

TEST_F(ImageSelection, TurnsNamesBackgroundsAndCommands)
{
    auto& b = BackEnd();
    Document().RotateImageLeft("1");
    Document().RotateImageRight("1");
    Document().RotateImage180("1");
    // The second number in each line counts quarter turns, with a left turn as 1. A right turn is
    // therefore stored as 3 and a half turn as 2.
    EXPECT_EQ(b.log, (std::vector<std::string>{"orientation 1 1", "orientation 1 3", "orientation 1 2"}));

    b.names["1"] = "first.jpg";
    // The back end answers with two names here, and the document must take the first. Image "2"
    // has none, which must give an empty text.
    EXPECT_EQ(Document().GetImageName("1", true), QStringLiteral("first.jpg"));
    EXPECT_TRUE(Document().GetImageName("2", true).isEmpty());

    // Backgrounds: only when on and set.
    b.log.clear();
    b.backgroundBitmap = SmallBitmap();
    b.backgrounds["1"] = ObjectID("bg");
    EXPECT_FALSE(Document().GetImageBackgroundBitmap("1"));
    b.backgroundOn.insert("1");
    b.backgroundOn.insert("2");
    EXPECT_TRUE(Document().GetImageBackgroundBitmap("1"));
    EXPECT_FALSE(Document().GetImageBackgroundBitmap("2")); // on, but no background set
    EXPECT_TRUE(Document().LoadImageBackgroundBitmap("1", 0));
    // A single "background" line shows that the back end was asked only for the request where the
    // background was both on and set.
    EXPECT_EQ(b.log, (std::vector<std::string>{"background bg 2", "load background bg"}));

    // The job file answers false to lookups and previews; the commands call what they name.
    b.log.clear();
    EXPECT_FALSE(Document().OnUpdateFileLookupImage());
    EXPECT_FALSE(Document().OnUpdateFileImagePreviews());
    b.canLookup = true;
    EXPECT_TRUE(Document().OnUpdateFileLookupImage());
    Document().OnFileLookupImage(nullptr);
    Document().OnFileImagePreviews();
    // The two command numbers stand for the two image types: 32880 must open the previews of type
    // -2 and 32881 those of type -1.
    Document().OnFileImagePreviewsOfType(32880);
    Document().OnFileImagePreviewsOfType(32881);
    Document().OnEditFields(nullptr);
    EXPECT_EQ(b.log, (std::vector<std::string>{"lookup", "previews -2", "previews -2", "previews -1",
                                               "edit fields"}));

    EXPECT_EQ(CTheDocument::GetAllImageTypes(), (std::vector<int>{-2, -1}));
    EXPECT_EQ(CTheDocument::IndividualImageType(), -2);
    EXPECT_FALSE(Document().IsDatabaseJob());
}

// The values are stored with k2 before k1, so "Anna, 42" can only come from following the order of
// the fields. The number is an integer value and must be turned into text for the label.
TEST_F(ImageSelection, LabelJoinsTheImageValuesInFieldOrder)
{
    DetailsField name;
    name.key = "k1";
    name.name = "Name";
    DetailsField number;
    number.key = "k2";
    number.name = "Number";
    number.type = DetailFieldInteger;
    BackEnd().m_setup.imageFields.Add(name);
    BackEnd().m_setup.imageFields.Add(number);
    DetailsValues values;
    values.SetValue("k2", Variant(LONG(42)));
    values.SetValue("k1", Variant(u"Anna"));
    BackEnd().imageValues["1"] = values;
    BackEnd().images.append(ObjectID("1"));
    EXPECT_EQ(Document().GetImageLabel("1"), QStringLiteral("Anna, 42"));

    // With an identifying text, the label is that text expanded for the image.
    BackEnd().m_setup.imageTags[1].text = QStringLiteral("@Name #@Number");
    // The tags in the text refer to the fields by name, not by key, and the characters around them
    // are kept.
    EXPECT_EQ(Document().GetImageLabel("1"), QStringLiteral("Anna #42"));
}
