// A job file in a temporary folder with the subject fields Last, First, ID and Grade, for the
// import tests, and the text of a subject's value.
#pragma once

#include "platform/engine/Engine.h"
#include "plenwick/details/values/UniqueKey.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/jobfile/DocumentZQB.h"
#include "plenwick/settings/Options.h"
#include "shared/testsupport/TestBitmaps.h"

#include <QTemporaryDir>

#include <memory>

namespace importjob
{
// Sets up a real job file in a temporary folder and gives the helpers that fill and read it.
// JobFile's constructor registers the back end before it creates the document, then gives the new
// file its subject fields; the destructor takes these steps back in the opposite order. Images and
// subjects go in through its Add methods, while ValueOf and MatchOf read the outcome from the
// document. Field keys are newly made whenever the fields are built, so AddSubject and ValueOf
// look a key up by the field's name.
inline DetailsField Field(const char* name, int32_t type, int32_t special = DetailSpecialNone)
{
    DetailsField field;
    field.name = QString::fromLatin1(name);
    field.type = type;
    field.specialCode = special;
    field.key = NewUniqueKey();
    return field;
}

inline DetailsFields RosterFields()
{
    DetailsFields fields;
    fields.Add(Field("Last", DetailFieldText, DetailSpecialLastName));
    fields.Add(Field("First", DetailFieldText, DetailSpecialFirstName));
    fields.Add(Field("ID", DetailFieldText));
    fields.Add(Field("Grade", DetailFieldText));
    return fields;
}

inline QString ValueOf(const CTheDocument& job, const ObjectID& subject, const char* field)
{
    const QString key = job.GetSubjectFields().GetFieldByName(QString::fromLatin1(field)).key;
    const Variant v = job.GetSubjectDetail(subject, key);
    if (v.vt == VT_EMPTY)
        return QStringLiteral("<none>");
    // The conversion to a BSTR lets tests compare as text whatever type the value is held in.
    Variant text;
    VariantChangeType(&text, &v, 0, VT_BSTR);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text.bstrVal),
                              int(SysStringLen(text.bstrVal)));
}

/// Registers the job-file back end and opens a new job file for the test's life.
class JobFile
{
public:
    JobFile()
    {
        jvxImage::RegisterEngineClasses();
        // The options outlive this object, so the old path is kept here for the destructor to put
        // back.
        m_oldFilesPath = GetOptions().filesPath;
        GetOptions().filesPath = dir.path() + QStringLiteral("/");
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(CTheDocumentZQB),
                                      [](CTheDocument* d) { return std::make_shared<CTheDocumentZQB>(d); });
        doc = std::make_unique<CTheDocument>(BackEndJobFile);
        PropertyMap properties;
        properties.insert(QStringLiteral("Empty"), true);
        doc->NewFile(dir.filePath(QStringLiteral("job.zqb")), 0, properties, false);
        doc->SetSubjectFields(RosterFields());
    }
    ~JobFile()
    {
        // The document is closed and freed before the back ends are unregistered. The folder goes
        // last, because members are destroyed after this body has run.
        if (doc->IsOpen())
            doc->Close();
        doc.reset();
        CTheDocument::UnregisterBackEnds();
        GetOptions().filesPath = m_oldFilesPath;
    }
    ObjectID AddImage(const QString& name)
    {
        ImageImportItem item;
        item.bitmap = testsupport::MakeBitmap(8, 6, 3);
        item.name = name;
        return doc->AddImage(CTheDocument::IndividualImageType(), -1, item, 0, ImageAdjustments());
    }
    ObjectID AddSubject(const QString& id, const QString& key = QString())
    {
        DetailsValues values;
        values.SetValue(doc->GetSubjectFields().GetFieldByName(QStringLiteral("ID")).key,
                        Variant(id.toStdU16String()));
        const ObjectID subject = doc->AddSubject(ObjectID(), QString(), values);
        // Without a key argument the subject keeps whatever key AddSubject left it with.
        if (!key.isEmpty())
            doc->SetSubjectKey(subject, key);
        return subject;
    }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> doc;

private:
    QString m_oldFilesPath;
};
} // namespace importjob

namespace importjob
{
/// What an image is matched to (kind 0 and an empty id when it is not).
inline ObjectRef MatchOf(const CTheDocument& job, const ObjectID& image)
{
    return job.GetMatchedObject(job.GetImageMatchRow(image));
}
} // namespace importjob
