// The base of the two back ends answers an image's values from the record the back end holds:
// each flag query reads its own bit, the preference its two bits, and the values are the
// record's as it stands when asked.
#include "plenwick/document/ImageRecordBackEnd.h"

#include "shared/imaging/ImageAdjustments.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// Stands before a parenthesised argument list in the macro below: `Ignore args` becomes a call
// such as Ignore(id, value), which uses each parameter so that none is reported as unused. An
// empty list works too.
template <class... Parameters> void Ignore(const Parameters&...) {}

// Every operation that a back end writes itself throws with its name; the images are a map.
class RecordBackEnd : public CImageRecordBackEnd
{
public:
    // There is no document behind this back end; what the tests ask is answered from the map of
    // records.
    RecordBackEnd() : CImageRecordBackEnd(nullptr) {}

// Expanded once for each entry of the .def file, and PW_DOC_IF_OWN decides by the kind whether an
// override comes out of it. The overrides let the class be created, and a query that strays into
// one of them fails with that operation's name.
#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_OWN(                                                                                           \
        kind, result name params qualifier override {                                                        \
            Ignore args;                                                                                     \
            throw std::logic_error(#name);                                                                   \
        })
#include "plenwick/document/TheDocumentOperations.def"

    // Public, so that a test can add and change records directly. References to entries stay valid
    // while others are added.
    std::map<ObjectID, ImageRecord, ObjectIDLess> records;

protected:
    // The one place where the base class gets its data from. It returns a reference into the map,
    // not a copy, so a later change of the record is seen by the next query.
    const ImageRecord& StoredImageRecord(const ObjectID& id) const override
    {
        // Throws std::out_of_range for an unknown id; operator[] would not do, as it adds a record
        // and cannot be used in a const method.
        return records.at(id);
    }
};

using Query = bool (CTheDocumentImpl::*)(const ObjectID&) const;

// The texts are also what FlagCase lists, so the two must agree: a name spelt differently there
// would make the query's true answer count as an error.
const std::map<std::string, Query> kQueries = {
    {"empty", &CTheDocumentImpl::IsImageEmpty},
    {"off", &CTheDocumentImpl::IsImageOff},
    {"tagged", &CTheDocumentImpl::IsImageTagged},
    {"duplicate", &CTheDocumentImpl::IsImageDuplicate},
    {"in lab", &CTheDocumentImpl::IsImageInLab},
    {"mask on", &CTheDocumentImpl::IsImageMaskOn},
    {"background on", &CTheDocumentImpl::IsImageBackgroundOn},
    {"linked", &CTheDocumentImpl::IsImageLinked},
    {"preference 0", &CTheDocumentImpl::IsImagePreference0},
    {"preference 1", &CTheDocumentImpl::IsImagePreference1},
    {"preference 2", &CTheDocumentImpl::IsImagePreference2},
    {"preference 3", &CTheDocumentImpl::IsImagePreference3},
};

struct FlagCase
{
    uint32_t flags;
    // The queries not named here must answer false, so each case also checks that no query reads a
    // bit of another.
    std::set<std::string> answeringTrue;
};

TEST(ImageRecordBackEnd, EachFlagQueryReadsItsOwnBits)
{
    // The preference is a number from 0 to 3 in bits 4 and 5: preference 3 is 3 << 4, or 0x30, and
    // sets both bits, yet preferences 1 and 2 must then answer false.
    constexpr uint32_t kPreference1 = 1u << 4;
    // Some preference holds for any flags, so each case names exactly one. The cases for single
    // flags use preference 1, which puts a set preference bit next to the flag under test.
    const std::vector<FlagCase> cases = {
        {0u, {"preference 0"}},
        {kPreference1, {"preference 1"}},
        {2u << 4, {"preference 2"}},
        {3u << 4, {"preference 3"}},
        {ImageRecord::FlagEmpty | kPreference1, {"empty", "preference 1"}},
        {ImageRecord::FlagOff | kPreference1, {"off", "preference 1"}},
        {ImageRecord::FlagTagged | kPreference1, {"tagged", "preference 1"}},
        {ImageRecord::FlagDuplicate | kPreference1, {"duplicate", "preference 1"}},
        {ImageRecord::FlagInLab | kPreference1, {"in lab", "preference 1"}},
        {ImageRecord::FlagMaskOn | kPreference1, {"mask on", "preference 1"}},
        {ImageRecord::FlagBackgroundOn | kPreference1, {"background on", "preference 1"}},
        {ImageRecord::FlagLinked | kPreference1, {"linked", "preference 1"}},
    };
    RecordBackEnd backEnd;
    const ObjectID id(QStringLiteral("image"));
    for (const FlagCase& flagCase : cases)
    {
        // Bits that no query here reads stay set throughout.
        backEnd.records[id].flags =
            flagCase.flags | ImageRecord::FlagThumbnailAlpha | ImageRecord::FlagAdjustments;
        // Twelve queries run for each of the twelve cases, 144 checks in all; the message names
        // the query and the flags because the line number alone would not tell them apart.
        for (const auto& [name, query] : kQueries)
            EXPECT_EQ((backEnd.*query)(id), flagCase.answeringTrue.count(name) != 0)
                << name << " with flags " << flagCase.flags;
    }
}

TEST(ImageRecordBackEnd, TheValuesAreThoseOfTheRecordWhenAsked)
{
    RecordBackEnd backEnd;
    const ObjectID id(QStringLiteral("image"));
    // Kept as a reference to the stored entry, so the assignments below, including those after the
    // first round of questions, change what the back end holds.
    ImageRecord& record = backEnd.records[id];
    record.id = id;
    record.key = QStringLiteral("K-1");
    record.file = QStringLiteral("a.jpg");
    record.colorCorrect.red = 7;
    record.chromaKey.enabled = true;
    record.chromaKey.screenColor = 2;
    record.rotation = -35;
    record.head = 0.25;
    record.navel = 0.5;
    record.details.SetValue(QStringLiteral("f1"), Variant(LONG(12)));
    record.extraDetails.values.SetValue(QStringLiteral("x"), Variant(LONG(3)));
    // Marks the adjustment fields as in use; they are filled by hand here rather than through
    // SetAdjustments.
    record.flags = ImageRecord::FlagAdjustments;
    record.orientation = 1;
    record.flipHorizontal = 1;

    EXPECT_EQ(backEnd.GetImageKey(id), QStringLiteral("K-1"));
    EXPECT_EQ(backEnd.GetImageRecord(id).file, QStringLiteral("a.jpg"));
    EXPECT_EQ(backEnd.GetImageColorCorrection(id).red, 7);
    EXPECT_TRUE(backEnd.GetImageChromaKey(id).enabled);
    EXPECT_EQ(backEnd.GetImageChromaKey(id).screenColor, 2);
    EXPECT_EQ(backEnd.GetImageRotation(id), -35);
    const ImageMarks marks = backEnd.GetImageMarks(id);
    EXPECT_EQ(marks.head, 0.25);
    // The record has no feet mark, and the answer gives a missing mark as -1, while the record
    // itself leaves it unset.
    EXPECT_EQ(marks.feet, -1.0);
    EXPECT_EQ(marks.navel, 0.5);
    // The same field is asked for alone and then as part of the whole set, and both ways must lead
    // to the record's details.
    EXPECT_EQ(backEnd.GetImageDetail(id, QStringLiteral("f1")).lVal, 12);
    EXPECT_EQ(backEnd.GetImageDetails(id).GetValue(QStringLiteral("f1")).lVal, 12);
    // The extras have their own set of values, so "x" is found here and not among the details.
    EXPECT_EQ(backEnd.GetImageExtras(id).values.GetValue(QStringLiteral("x")).lVal, 3);
    ImageAdjustments corrections;
    backEnd.GetImageCorrections(id, corrections);
    // The record's orientation arrives as rotation, and its flipHorizontal as flipX.
    EXPECT_EQ(corrections.rotation, 1);
    EXPECT_TRUE(corrections.flipX);
    EXPECT_FALSE(corrections.flipY);

    // A change of the held record is what the next question sees.
    record.key = QStringLiteral("K-2");
    // Nothing tells the back end about the change, so a value remembered from the first question
    // would fail here.
    record.rotation = 40;
    EXPECT_EQ(backEnd.GetImageKey(id), QStringLiteral("K-2"));
    EXPECT_EQ(backEnd.GetImageRotation(id), 40);
}

TEST(ImageRecordBackEnd, AnIdTheBackEndDoesNotKnowGetsTheBackEndsAnswer)
{
    RecordBackEnd backEnd;
    // The exception of the map's at() must come through the base unchanged, both from a flag query
    // and from the call for the whole record.
    EXPECT_THROW(backEnd.IsImageOff(ObjectID(QStringLiteral("none"))), std::out_of_range);
    EXPECT_THROW(backEnd.GetImageRecord(ObjectID(QStringLiteral("none"))), std::out_of_range);
}
} // namespace
