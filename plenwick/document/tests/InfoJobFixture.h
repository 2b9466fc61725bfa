// A document over an InfoTestJob with a small school: a subject in a class folder under a
// school folder, its family and family set, and its photo.
#pragma once

#include "InfoTestJob.h"

#include "plenwick/document/TheDocument.h"

#include <gtest/gtest.h>

// SetUp builds the same data anew for each test, and the records refer to each other by id, as in
// P1 to F1 to F0. A test reaches the data through `job` and asks for values with Ask.
class InfoJobFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The back end gets the document's address and is then handed to that document, so both
        // must exist for the whole test.
        auto backEnd = std::make_shared<InfoTestJob>(&document);
        // A plain pointer that owns nothing: it stays valid only while the document holds this
        // back end, so a test that sets another one must not use `job` afterwards.
        job = backEnd.get();
        document.SetBackEnd(backEnd);

        DetailsSetup& setup = job->m_setup;
        // The short ids are what the values further down are stored under, while the second text
        // is the field's name.
        setup.subjectFields.Add(InfoTestJob::Field("s1", "First", DetailFieldText, DetailSpecialFirstName));
        setup.subjectFields.Add(InfoTestJob::Field("s2", "Surname", DetailFieldText, DetailSpecialLastName));
        setup.subjectFields.Add(InfoTestJob::Field("s3", "Grade", DetailFieldInteger));
        setup.subjectFields.Add(InfoTestJob::Field("s4", "Badge", DetailFieldGraphic));
        setup.folderFields.Add(InfoTestJob::Field("f1", "Room"));
        setup.folderFields.Add(InfoTestJob::Field("f2", "School"));
        setup.familyFields.Add(InfoTestJob::Field("m1", "Phone"));
        setup.fileFields.Add(InfoTestJob::Field("j1", "Season"));
        // Folder field f2 is called "School" as well, with another value, so an answer shows which
        // of the two it came from.
        setup.fileFields.Add(InfoTestJob::Field("j2", "School"));
        setup.imageFields.Add(InfoTestJob::Field("i1", "Note"));

        job->fileKey = "JOB1";
        InfoTestJob::Set(job->fileValues, "j1", InfoTestJob::Text("2026"));
        InfoTestJob::Set(job->fileValues, "j2", InfoTestJob::Text("Job school"));

        InfoTestJob::Folder& school = job->folders["F0"];
        school.name = "Hillside";
        school.key = "FK0";
        InfoTestJob::Set(school.values, "f2", InfoTestJob::Text("Hillside Primary"));
        InfoTestJob::Folder& room = job->folders["F1"];
        room.name = "Class 3A";
        room.key = "FK1";
        // Makes F0 the school above the class, so a value missing in F1 can be looked for one
        // level up.
        room.parent = "F0";
        // Differs from the subject's primary image, I7, so a mix-up of the two shows.
        room.primary = "I8";
        InfoTestJob::Set(room.values, "f1", InfoTestJob::Text("12"));

        job->familySets["S1"] = "Siblings";
        InfoTestJob::Family& family = job->families["M1"];
        family.name = "Berg family";
        family.key = "MK1";
        family.set = "S1";
        family.folder = "F1";
        InfoTestJob::Set(family.values, "m1", InfoTestJob::Text("555"));

        InfoTestJob::Subject& anna = job->subjects["P1"];
        anna.key = "SK1";
        anna.folder = "F1";
        anna.family = "M1";
        anna.primary = "I7";
        InfoTestJob::Set(anna.values, "s1", InfoTestJob::Text("Anna"));
        InfoTestJob::Set(anna.values, "s2", InfoTestJob::Text("Berg"));
        // Stored as a number, to match the integer field; Ask gives no text for a number.
        InfoTestJob::Set(anna.values, "s3", Variant(LONG(3)));
        InfoTestJob::Set(anna.values, "s4", InfoTestJob::Text("badge-gold"));

        InfoTestJob::Image& photo = job->images["I7"];
        photo.number = 7;
        photo.tag = "IMG_0007";
        photo.nameWithExtension = "C:\\shots\\IMG_0007.JPG";
        photo.filename = "/photos/IMG_0007.JPG";
        // As text "10" sorts before "2", as numbers after it, and "a" is no number at all.
        photo.poses = PoseSet{"10", "2", "a"};
        photo.folder = "F1";
        photo.correction.Set(-3, 0, 0, 5, 0, 10);
        InfoTestJob::Set(photo.values, "i1", InfoTestJob::Text("smile"));
        InfoTestJob::Image& other = job->images["I8"];
        // Has just a number and a tag, so it serves as the image without folder, file or poses.
        other.number = 8;
        other.tag = "IMG_0008";
        // Set on its own and not counted from the two images above.
        job->individualImages = 120;
    }

public:
    /// The text a source answers (empty when it answers nothing); `answered` tells which.
    static QString Ask(CInfoSource& source, const QString& name, bool* answered = nullptr,
                       const QString* word = nullptr, int flags = 0, int mode = 0)
    {
        Variant result;
        const bool yes = source.GetValue(word, name, flags, *result.GetAddress(), mode);
        if (answered)
            *answered = yes;
        // An answer that is not text, such as a number, also comes back empty, so a test has to
        // look at `answered` to tell it from no answer.
        return result.vt == VT_BSTR ? QString::fromStdU16String(result.ToText()) : QString();
    }

protected:
    CTheDocument document{0};
    // Null until SetUp has run; a derived fixture with its own SetUp must call this one first.
    InfoTestJob* job = nullptr;
};
