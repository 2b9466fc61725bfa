// The default details setup kept in the settings under "General\Details".
#include "plenwick/document/DetailsSetup.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentLogInternal.h"
#include "plenwick/document/DocumentRandomInternal.h"
#include "plenwick/document/DocumentSettingsInternal.h"

namespace
{
const QString kSection = QStringLiteral("General\\Details");

template <class Record> bool LoadRecord(const QString& section, const QString& entry, Record& target)
{
    const QByteArray bytes = doc_settings::GetBinary(section, entry);
    if (bytes.isEmpty())
        return false;
    try
    {
        // Read into a temporary so that a record that fails part-way changes nothing.
        Record temp = target;
        doc_archive::ReadRecord(bytes, [&](Archive& ar) { temp.Read(ar); });
        target = temp;
        return true;
    }
    catch (...)
    {
        LogSwallowedException(DocumentLog(), "a details setting was not read");
        return false;
    }
}

template <class Record> bool SaveRecord(const QString& section, const QString& entry, const Record& record)
{
    QByteArray bytes;
    try
    {
        bytes = doc_archive::WriteRecord([&](Archive& ar) { record.Write(ar); });
    }
    catch (...)
    {
        LogSwallowedException(DocumentLog(), "a details setting was not written");
        return false; // a partial record would be read back as a broken one
    }
    doc_settings::SetBinary(section, entry, bytes);
    return true;
}
} // namespace

void AssignNewKey(QString& text)
{
    text = doc_random::NewUniqueKey();
}

DetailsFields BuiltInSubjectFields()
{
    struct Row
    {
        const char* name;
        int32_t type;
        int32_t code;
    };
    static const Row rows[] = {
        {"Lastname", DetailFieldText, DetailSpecialLastName},
        {"Firstname", DetailFieldText, DetailSpecialFirstName},
        {"ID", DetailFieldText, DetailSpecialUnique},
        {"Birthdate", DetailFieldDate, DetailSpecialBirthDate},
        {"Email", DetailFieldText, DetailSpecialEmail},
        {"Height", DetailFieldText, DetailSpecialHeight},
        {"Sort", DetailFieldText, DetailSpecialSort},
    };
    DetailsFields fields;
    for (const Row& row : rows)
    {
        DetailsField f;
        f.scope = 2;
        AssignNewKey(f.key);
        f.name = QString::fromLatin1(row.name);
        f.type = row.type;
        f.specialCode = row.code;
        fields.Add(f);
    }
    return fields;
}

bool LoadDetailsFieldsFromProfile(const QString& section, const QString& entry, DetailsFields& fields)
{
    return LoadRecord(section, entry, fields);
}

bool LoadDetailsTagsFromProfile(const QString& section, const QString& entry, DetailsTags& tags)
{
    return LoadRecord(section, entry, tags);
}

bool SaveDetailsFieldsToProfile(const QString& section, const QString& entry, const DetailsFields& fields)
{
    return SaveRecord(section, entry, fields);
}

bool SaveDetailsTagsToProfile(const QString& section, const QString& entry, const DetailsTags& tags)
{
    return SaveRecord(section, entry, tags);
}

void LoadDefaultDetailsSetup(DetailsSetup& setup)
{
    if (!LoadDetailsFieldsFromProfile(kSection, QStringLiteral("Items"), setup.subjectFields))
        setup.subjectFields = BuiltInSubjectFields();
    LoadDetailsFieldsFromProfile(kSection, QStringLiteral("File"), setup.fileFields);
    LoadDetailsFieldsFromProfile(kSection, QStringLiteral("Folders"), setup.folderFields);
    LoadDetailsTagsFromProfile(kSection, QStringLiteral("FolderTags"), setup.folderTags);
    LoadDetailsTagsFromProfile(kSection, QStringLiteral("ItemTags"), setup.subjectTags);
    LoadDetailsFieldsFromProfile(kSection, QStringLiteral("Images"), setup.imageFields);
    LoadDetailsTagsFromProfile(kSection, QStringLiteral("ImageTags"), setup.imageTags);
}

void SaveDefaultDetailsSetup(const DetailsSetup& setup)
{
    SaveDetailsFieldsToProfile(kSection, QStringLiteral("Items"), setup.subjectFields);
    SaveDetailsFieldsToProfile(kSection, QStringLiteral("File"), setup.fileFields);
    SaveDetailsFieldsToProfile(kSection, QStringLiteral("Folders"), setup.folderFields);
    SaveDetailsTagsToProfile(kSection, QStringLiteral("FolderTags"), setup.folderTags);
    SaveDetailsTagsToProfile(kSection, QStringLiteral("ItemTags"), setup.subjectTags);
    SaveDetailsFieldsToProfile(kSection, QStringLiteral("Images"), setup.imageFields);
    SaveDetailsTagsToProfile(kSection, QStringLiteral("ImageTags"), setup.imageTags);
}

namespace
{
struct DefaultSetupHolder
{
    DetailsSetup setup;
    bool loaded = false;
};

DefaultSetupHolder& Holder()
{
    static DefaultSetupHolder holder;
    return holder;
}
} // namespace

DetailsSetup& GetDefaultDetailsSetup()
{
    DefaultSetupHolder& h = Holder();
    if (!h.loaded)
    {
        try
        {
            LoadDefaultDetailsSetup(h.setup);
            h.loaded = true;
        }
        catch (...)
        {
            // Tried again on the next request.
            LogSwallowedException(DocumentLog(), "the default details setup was not read");
        }
    }
    return h.setup;
}

void SetDefaultDetailsSetup(const DetailsSetup& setup)
{
    DefaultSetupHolder& h = Holder();
    h.setup = setup;
    h.loaded = true;
    SaveDefaultDetailsSetup(h.setup);
}
