// Helpers of the import and export tests: a job file in a temporary folder opened through the
// job document, its subject fields, files written byte for byte and scripted message boxes.
#pragma once

#include "platform/engine/Engine.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/foundation/UiServices.h"
#include "shared/testsupport/EventRecorder.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

/// Answers message boxes from a script (IDOK when it runs out) and records their texts.
class MessageScript : public UiServices
{
public:
    // The constructor puts this object in place as the UI services and keeps what SetUiServices
    // returns, and the destructor hands that back. Scripts that overlap must therefore end in the
    // reverse order of their creation, as local variables do.
    MessageScript() { m_previous = SetUiServices(this); }
    ~MessageScript() override { SetUiServices(m_previous); }
    int MessageBox(const QString& text, const QString&, unsigned) override
    {
        // The text is recorded before an answer is looked up, so boxes answered by the default
        // IDOK are counted as well.
        messages << text;
        if (answers.empty())
            return IDOK;
        // Each answer serves one box, in order. With {IDOK, IDIGNORE} the first box gets IDOK, the
        // second IDIGNORE and a third IDOK again from the empty script.
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void BeginBusy(const QString&, int) override {}
    void EndBusy() override {}
    std::deque<int> answers;
    QStringList messages;

private:
    UiServices* m_previous = nullptr;
};

// The return type must stay void, because the ASSERT macros leave by a plain return. A failure
// ends only this helper: the calling test is marked as failed but runs on.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that can't be opened reads as empty bytes, so the result alone doesn't tell a missing
// file from an empty one.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// A back end whose AddSubject fails at a chosen call, to show that a run is taken back.
class FailingJobFile : public CTheDocumentZQB
{
public:
    using CTheDocumentZQB::CTheDocumentZQB;
    // The count is static because the document makes its back end itself through the registered
    // factory, and a test has no object at hand to set it on. All instances share it.
    static int& FailAt()
    {
        static int at = 0;
        return at;
    }
    ObjectID AddSubject(const ObjectID& home, const QString& label, const DetailsValues& values) override
    {
        // Zero means off. Set to 3, the count lets two calls pass (3 to 2, 2 to 1) and the third
        // throws as it reaches 0; later calls succeed again. The throw comes before the base call,
        // so the base adds nothing for the failing subject.
        if (FailAt() > 0 && --FailAt() == 0)
            throw std::runtime_error("the job's store failed");
        return CTheDocumentZQB::AddSubject(home, label, values);
    }
};

/// A new job file through the job document, with the subject fields Last, First (their special
/// codes), ID, Grade (integer) and Sex.
class JobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        jvxImage::RegisterEngineClasses();
        m_oldFilesPath = GetOptions().filesPath;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        // Registered before NewJob, so the job under test runs on the back end that can be made to
        // fail.
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(FailingJobFile),
                                      [](CTheDocument* d) { return std::make_shared<FailingJobFile>(d); });
        FailingJobFile::FailAt() = 0;
        doc = NewJob(QStringLiteral("job"));
        // The recorder is connected only now, so the events of making the job and its fields are
        // not in its list.
        doc->Connect(&events);
    }
    // The recorder leaves before Close, and the document is destroyed before its back end is
    // unregistered. The checks allow for a test that has closed the document itself or never
    // opened it.
    void TearDown() override
    {
        if (doc)
        {
            doc->Disconnect(&events);
            if (doc->IsOpen())
                doc->Close();
        }
        doc.reset();
        CTheDocument::UnregisterBackEnds();
        GetOptions().filesPath = m_oldFilesPath;
    }

    std::unique_ptr<CTheDocument> NewJob(const QString& name)
    {
        auto job = std::make_unique<CTheDocument>(BackEndJobFile);
        PropertyMap properties;
        properties.insert(QStringLiteral("Empty"), true);
        // EXPECT is used because an ASSERT can't return from a function that has a result.
        EXPECT_TRUE(job->NewFile(dir.filePath(name + QStringLiteral(".zqb")), 0, properties, false));
        DetailsFields fields;
        fields.Add(Field("Last", DetailFieldText, DetailSpecialLastName));
        fields.Add(Field("First", DetailFieldText, DetailSpecialFirstName));
        fields.Add(Field("ID", DetailFieldText));
        fields.Add(Field("Grade", DetailFieldInteger));
        fields.Add(Field("Sex", DetailFieldText));
        job->SetSubjectFields(fields);
        return job;
    }

public:
    // Each call makes a new key, so keys differ from run to run and tests look them up by field
    // name through KeyOf.
    static DetailsField Field(const char* name, int32_t type, int32_t special = DetailSpecialNone)
    {
        DetailsField field;
        field.name = QString::fromLatin1(name);
        field.type = type;
        field.specialCode = special;
        field.key = NewUniqueKey();
        return field;
    }
    QString Key(const char* name) const { return KeyOf(*doc, name); }

public:
    static QString KeyOf(const CTheDocument& job, const char* name)
    {
        return job.GetSubjectFields().GetFieldByName(QString::fromLatin1(name)).key;
    }
    /// The text of a subject's value; "<none>" without one.
    static QString ValueOf(const CTheDocument& job, const ObjectID& subject, const char* field)
    {
        const Variant v = job.GetSubjectDetail(subject, KeyOf(job, field));
        if (v.vt == VT_EMPTY)
            return QStringLiteral("<none>");
        Variant text;
        // The conversion lets tests compare every field as text, so an integer grade of 5 is
        // compared as "5".
        VariantChangeType(&text, &v, 0, VT_BSTR);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.bstrVal),
                                  int(SysStringLen(text.bstrVal)));
    }
    /// Adds `count` small individual images numbered 1 to count.
    static void AddImagesTo(CTheDocument& job, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ImageImportItem item;
            item.bitmap = testsupport::MakeBitmap(8, 6, uint8_t(i + 1));
            // The number is padded to four digits, so the first image is IMG_0001.JPG and sorting
            // by name keeps the number order up to 9999.
            item.name = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
            job.AddImage(IndividualImageType, -1, item, 0, ImageAdjustments());
        }
    }

protected:
    static QString Value(const CTheDocument& job, const ObjectID& subject, const char* field)
    {
        return ValueOf(job, subject, field);
    }
    static void AddImages(CTheDocument& job, int count) { AddImagesTo(job, count); }
    QString Path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The first match in the order of GetSubjects wins. Without a match the result is an empty
    // ObjectID, which callers should check before using it.
    ObjectID SubjectByValue(const char* field, const QString& value) const
    {
        for (const ObjectID& s : doc->GetSubjects())
            if (Value(*doc, s, field) == value)
                return s;
        return ObjectID();
    }

    // Declared before the document, so it is destroyed after it, and the folder is removed only
    // when the job file is no longer in use.
    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> doc;
    testsupport::EventRecorder events;

private:
    QString m_oldFilesPath;
};
