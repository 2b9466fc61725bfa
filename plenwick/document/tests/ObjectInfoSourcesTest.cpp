// The object info sources: the names each answers, the order of the fallbacks, source words,
// missing objects and the folder walk.
#include "InfoJobFixture.h"

#include "plenwick/document/DocumentClockInternal.h"
#include "plenwick/document/ObjectInfoSources.h"

#include <QLocale>

#include <optional>

namespace
{
// One row of a lookup table. An expected "" and an expected nullopt are different results: the
// first means the source answered with an empty text, the second that it did not answer at all.
struct Case
{
    const char* name;
    const char* word; // null: no source word
    int flags;
    std::optional<QString> expected; // nullopt: not answered
};

// Puts the rows to one source in table order. The checks are EXPECTs, so a failing row does not
// keep the later rows from running.
void Check(CInfoSource& source, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
    {
        // Adds the row's name and source word to a failure message, since all rows fail at the
        // same two checks.
        SCOPED_TRACE(std::string(c.name) + (c.word ? std::string(" from ") + c.word : std::string()));
        const QString word = c.word ? QString(c.word) : QString();
        bool answered = false;
        // A row without a source word passes a null pointer, not a pointer to an empty string, so
        // the two cases stay apart for the source.
        const QString text =
            InfoJobFixture::Ask(source, c.name, &answered, c.word ? &word : nullptr, c.flags);
        // Checked apart from the text: comparing texts alone could not tell an empty answer, as
        // for "jobname", from no answer.
        EXPECT_EQ(answered, c.expected.has_value());
        if (c.expected)
        {
            EXPECT_EQ(text.toStdString(), c.expected->toStdString());
        }
    }
}
} // namespace

using InfoSources = InfoJobFixture;

// The order of the fallbacks shows in names held at several levels: plain "School" gives the
// ancestor folder's "Hillside Primary", while "School" from "file" gives the job's "Job school". A
// source word asks that one place only, so "Grade" from "school" stays unanswered although plain
// "Grade" gives "3".
TEST_F(InfoSources, SubjectAnswersItsNamesThenItsFoldersFamilyJobImageAndTheDocument)
{
    CItemInfoSource source(document, "P1");
    Check(source, {
                      {"folder", nullptr, 0, "Class 3A"},
                      {"FAMILY", nullptr, 0, "Berg family"},
                      {"imageno", nullptr, 0, "7"},
                      {"imageno0", nullptr, 0, "007"},
                      {"imagetag", nullptr, 0, "IMG_0007"},
                      {"imagefilename", nullptr, 0, "IMG_0007.JPG"},
                      {"imagepathfilename", nullptr, 0, "/photos/IMG_0007.JPG"},
                      {"pose", nullptr, 0, "2; 10; a"},
                      {"name", nullptr, 0, "Anna Berg"},
                      {"key", nullptr, 0, "SK1"},
                      {"folderkey", nullptr, 0, "FK1"},
                      {"familykey", nullptr, 0, "MK1"},
                      {"jobkey", nullptr, 0, "JOB1"},
                      {"grade", nullptr, 0, "3"},
                      {"lastname", nullptr, 0, "Berg"},
                      {"LASTNAME", nullptr, 0, "Berg"},
                      {"surname", nullptr, 0, "Berg"},
                      {"Surname", nullptr, 1, "Berg"},
                      {"lastname", nullptr, 1, std::nullopt},
                      {"Badge", nullptr, 0, std::nullopt}, // a graphic field has no text value
                      {"Room", nullptr, 0, "12"},
                      {"School", nullptr, 0, "Hillside Primary"}, // the ancestor folder before the job
                      {"Phone", nullptr, 0, "555"},
                      {"Season", nullptr, 0, "2026"},
                      {"Note", nullptr, 0, "smile"},
                      {"jobname", nullptr, 0, ""}, // the document's own source
                      {"nothing", nullptr, 0, std::nullopt},
                      {"Room", "folder", 0, "12"},
                      {"Phone", "Family", 0, "555"},
                      {"Season", "file", 0, "2026"},
                      {"School", "file", 0, "Job school"},
                      {"Grade", "school", 0, std::nullopt},
                      {"date", "*", 0, std::nullopt},
                  });
}

// The width is the number of digits in the image count, and the number itself is never cut: image
// 7 of 120 gives "007", of 10 gives "07", and a count of 0 still gives "7".
TEST_F(InfoSources, ImageNumberIsPaddedToTheDigitsOfTheImageCount)
{
    for (const auto& [count, expected] : {std::pair{120, "007"}, {9, "7"}, {10, "07"}, {0, "7"}})
    {
        // The count is set before the source is made, and each turn makes a new source, so no turn
        // depends on what an earlier source read.
        job->individualImages = count;
        CItemInfoSource source(document, "P1");
        EXPECT_EQ(Ask(source, "imageno0").toStdString(), expected) << count;
    }
}

// Without the third argument the same subject answers from I7, with the tag "IMG_0007" and the
// note "smile". An empty note here therefore shows that nothing of I7 is mixed in with I8.
TEST_F(InfoSources, AGivenContextImageReplacesThePrimaryImage)
{
    CItemInfoSource source(document, "P1", "I8");
    EXPECT_EQ(Ask(source, "imagetag"), "IMG_0008");
    EXPECT_EQ(Ask(source, "Note"), ""); // I8 has no note; the subject's fields still answer
    EXPECT_EQ(Ask(source, "Grade"), "3");
}

// The subject's own "key" is a text answer. With the last argument of GetValue at 1 the name goes
// on to the fields instead, where a graphic field called "Key" is waiting.
TEST_F(InfoSources, KeyInGraphicModeFallsToTheFieldLookup)
{
    job->m_setup.subjectFields.Add(InfoTestJob::Field("s5", "Key", DetailFieldGraphic));
    InfoTestJob::Set(job->subjects["P1"].values, "s5", InfoTestJob::Text("crest"));
    CItemInfoSource source(document, "P1");
    Variant result;
    source.GetValue(nullptr, "key", 0, *result.GetAddress(), 1);
    EXPECT_TRUE(result.IsEmpty());
    // The result is empty either way, so only the recorded request for "crest" proves that the
    // lookup reached the field.
    EXPECT_TRUE(job->graphicsAsked.contains("crest"));
    // In text mode the built-in key still wins over the field of the same name.
    EXPECT_EQ(Ask(source, "key"), "SK1");
}

// "key" and "name" are still answered, but with empty text, while names that need the subject's
// fields or image are not answered. The job's key and fields do not depend on the subject and come
// through unchanged.
TEST_F(InfoSources, AMissingSubjectLeavesOnlyTheJobAnswers)
{
    CItemInfoSource source(document, "gone");
    Check(source, {
                      {"key", nullptr, 0, ""},
                      {"name", nullptr, 0, ""},
                      {"jobkey", nullptr, 0, "JOB1"},
                      {"Season", nullptr, 0, "2026"},
                      {"Grade", nullptr, 0, std::nullopt},
                      {"imageno", nullptr, 0, std::nullopt},
                  });
}

// "name" and "family" give the same text, as do "key" and "familykey". "set" is a name but not a
// source word: "Phone" from "set" is unanswered, though plain "Phone" gives "555".
TEST_F(InfoSources, FamilyAnswersItsSetFolderNameAndKey)
{
    CFamilyInfoSource source(document, "M1");
    Check(source, {
                      {"set", nullptr, 0, "Siblings"},
                      {"folder", nullptr, 0, "Class 3A"},
                      {"name", nullptr, 0, "Berg family"},
                      {"family", nullptr, 0, "Berg family"},
                      {"key", nullptr, 0, "MK1"},
                      {"familykey", nullptr, 0, "MK1"},
                      {"jobkey", nullptr, 0, "JOB1"},
                      {"Phone", nullptr, 0, "555"},
                      {"School", nullptr, 0, "Hillside Primary"},
                      {"imagetag", nullptr, 0, std::nullopt}, // no primary image
                      {"Room", "folder", 0, "12"},
                      {"Phone", "family", 0, "555"},
                      {"Season", "file", 0, "2026"},
                      {"Phone", "set", 0, std::nullopt},
                  });
}

// Without such a field "name" gives "Berg family". The value is stored under the field's key "m2",
// which has to match the key of the added field.
TEST_F(InfoSources, AFamilyNameFieldAnswersBeforeTheFamilysName)
{
    job->m_setup.familyFields.Add(InfoTestJob::Field("m2", "Name"));
    InfoTestJob::Set(job->families["M1"].values, "m2", InfoTestJob::Text("The Bergs"));
    CFamilyInfoSource source(document, "M1");
    EXPECT_EQ(Ask(source, "name"), "The Bergs");
}

// "Room" shows the source word rule: it gives "12" when asked plainly and nothing when asked from
// "folder", even though the source is itself a folder.
TEST_F(InfoSources, FolderAnswersItsNameAndKeyInEitherModeAndNoSourceWordButFile)
{
    CFolderInfoSource source(document, "F1");
    Check(source, {
                      {"folder", nullptr, 0, "Class 3A"},
                      {"key", nullptr, 0, "FK1"},
                      {"folderkey", nullptr, 0, "FK1"},
                      {"imagetag", nullptr, 0, "IMG_0008"}, // the folder's primary image
                      {"Room", nullptr, 0, "12"},
                      {"School", nullptr, 0, "Hillside Primary"},
                      {"Season", nullptr, 0, "2026"},
                      {"Room", "folder", 0, std::nullopt},
                      {"Season", "file", 0, "2026"},
                  });
    // Asked with the last argument at 1, the folder's name still comes back as text, unlike a
    // subject's "key", which falls through to the fields in that mode.
    Variant result;
    EXPECT_TRUE(source.GetValue(nullptr, "folder", 0, *result.GetAddress(), 1));
    EXPECT_EQ(QString::fromStdU16String(result.ToText()), "Class 3A");
}

// The image's "name" is put together from the fields marked as first and last name, whatever they
// are called: "Given" and "Family name" give "Ola Lind". The source word "file" is not answered
// here, though plain "Season" still reaches the job.
TEST_F(InfoSources, ImageAnswersItsNamesCorrectionsFolderAndDetails)
{
    job->m_setup.imageFields.Add(InfoTestJob::Field("i2", "Given", DetailFieldText, DetailSpecialFirstName));
    job->m_setup.imageFields.Add(
        InfoTestJob::Field("i3", "Family name", DetailFieldText, DetailSpecialLastName));
    // This has to be a reference: the values set below must land in the job's own image, which the
    // source reads, and not in a copy.
    InfoTestJob::Image& photo = job->images["I7"];
    InfoTestJob::Set(photo.values, "i2", InfoTestJob::Text("Ola"));
    InfoTestJob::Set(photo.values, "i3", InfoTestJob::Text("Lind"));
    // The extra details bring their own field list along with their values, so "Retouch" needs no
    // entry among the job's image fields.
    photo.extras.fields.Add(InfoTestJob::Field("x1", "Retouch"));
    photo.extras.values.SetValue("x1", InfoTestJob::Text("eyes"));
    CImageInfoSource source(document, "I7");
    Check(source, {
                      {"no", nullptr, 0, "7"},
                      {"imageno", nullptr, 0, "7"},
                      {"tag", nullptr, 0, "IMG_0007"},
                      {"filename", nullptr, 0, "IMG_0007.JPG"},
                      {"pathfilename", nullptr, 0, "/photos/IMG_0007.JPG"},
                      {"corrections", nullptr, 0, "I+5/C0/R-3/G0/B0/S+10"},
                      {"imagecorrections", nullptr, 0, "I+5/C0/R-3/G0/B0/S+10"},
                      {"folder", nullptr, 0, "Class 3A"},
                      {"name", nullptr, 0, "Ola Lind"},
                      {"Note", nullptr, 0, "smile"},
                      {"Retouch", nullptr, 0, "eyes"},
                      {"School", nullptr, 0, "Hillside Primary"},
                      {"Season", nullptr, 0, "2026"},
                      {"Room", "folder", 0, "12"},
                      {"Season", "file", 0, std::nullopt},
                  });
}

// All six parts are written even when nothing changed, and a zero has no sign, where a change of 5
// reads "+5". The second check takes the same text through an image without corrections.
TEST_F(InfoSources, CorrectionsWithoutChangesAreAllZero)
{
    EXPECT_EQ(ColorCorrectionText(0, 0, 0, 0, 0, 0), "I0/C0/R0/G0/B0/S0");
    CImageInfoSource source(document, "I8");
    EXPECT_EQ(Ask(source, "corrections"), "I0/C0/R0/G0/B0/S0");
}

// A name that no level knows has to go through the whole chain of folders, so a walk that did not
// notice the loop would never return.
TEST_F(InfoSources, AFolderLoopEndsTheWalk)
{
    job->folders["F0"].parent = "F1"; // F1 -> F0 -> F1 ...
    CItemInfoSource source(document, "P1");
    // Starts as true so that the false expected below must have been written by the lookup.
    bool answered = true;
    Ask(source, "Unknown field", &answered);
    EXPECT_FALSE(answered);
    // A name found on the way up is still answered, loop or not.
    EXPECT_EQ(Ask(source, "School"), "Hillside Primary");
}

// The clock is fixed at 10 May 2026, so "date(-1)" must give 9 May. The expected texts use the
// system locale's short format, because the spelling of a date differs between machines.
TEST_F(InfoSources, DatesComeFromTheDocumentsSourceThroughEveryObjectSource)
{
    doc_clock::SetClock([] { return QDateTime(QDate(2026, 5, 10), QTime(12, 0)); });
    const QLocale locale = QLocale::system();
    CItemInfoSource subject(document, "P1");
    CImageInfoSource image(document, "I7");
    for (CInfoSource* source : {static_cast<CInfoSource*>(&subject), static_cast<CInfoSource*>(&image)})
    {
        EXPECT_EQ(Ask(*source, "date(-1)"), locale.toString(QDate(2026, 5, 9), QLocale::ShortFormat));
        EXPECT_EQ(Ask(*source, "date"), locale.toString(QDate(2026, 5, 10), QLocale::ShortFormat));
    }
    // Drops the fixed clock so that it does not reach later tests. The checks above must stay
    // EXPECTs: a failing ASSERT would return before this line.
    doc_clock::SetClock({});
}
