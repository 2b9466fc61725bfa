// The default details setup kept in the settings under "General\Details".
#include "plenwick/document/DetailsSetup.h"

#include "plenwick/document/DetailsSettings.h"
#include "plenwick/document/DocumentLogInternal.h"
#include "plenwick/document/DocumentRandomInternal.h"
#include "plenwick/document/DocumentSettingsInternal.h"

namespace
{
const QString kSection = QStringLiteral("General\\Details");
} // namespace

void AssignNewKey(QString& text)
{
    text = doc_random::NewUniqueKey();
}

// Every call makes new keys, so two results have the same names, types and codes but different
// keys. Add appends, so the list keeps the order of the rows, and it throws on a repeated name
// (ignoring case) or special code: a new row needs its own of both.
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

void LoadDefaultDetailsSetup(DetailsSetup& setup)
{
    // Only a false result brings in the built-in fields. A stored record that reads as an empty
    // list counts as loaded, so the fields stay empty.
    if (!LoadDetailsFieldsSetting(kSection, QStringLiteral("Items"), setup.subjectFields))
        setup.subjectFields = BuiltInSubjectFields();
    LoadDetailsFieldsSetting(kSection, QStringLiteral("File"), setup.fileFields);
    LoadDetailsFieldsSetting(kSection, QStringLiteral("Folders"), setup.folderFields);
    LoadDetailsTagsSetting(kSection, QStringLiteral("FolderTags"), setup.folderTags);
    LoadDetailsTagsSetting(kSection, QStringLiteral("ItemTags"), setup.subjectTags);
    LoadDetailsFieldsSetting(kSection, QStringLiteral("Images"), setup.imageFields);
    LoadDetailsTagsSetting(kSection, QStringLiteral("ImageTags"), setup.imageTags);
}

// Each entry is written on its own and its result is not checked: one whose record fails keeps its
// earlier stored value while the others are replaced. The entry names must match those in
// LoadDefaultDetailsSetup.
void SaveDefaultDetailsSetup(const DetailsSetup& setup)
{
    SaveDetailsFieldsSetting(kSection, QStringLiteral("Items"), setup.subjectFields);
    SaveDetailsFieldsSetting(kSection, QStringLiteral("File"), setup.fileFields);
    SaveDetailsFieldsSetting(kSection, QStringLiteral("Folders"), setup.folderFields);
    SaveDetailsTagsSetting(kSection, QStringLiteral("FolderTags"), setup.folderTags);
    SaveDetailsTagsSetting(kSection, QStringLiteral("ItemTags"), setup.subjectTags);
    SaveDetailsFieldsSetting(kSection, QStringLiteral("Images"), setup.imageFields);
    SaveDetailsTagsSetting(kSection, QStringLiteral("ImageTags"), setup.imageTags);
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

// Returns the one shared setup by reference, so a change made through it is seen by all later
// callers but reaches the settings only when saved.
DetailsSetup& GetDefaultDetailsSetup()
{
    DefaultSetupHolder& h = Holder();
    if (!h.loaded)
    {
        try
        {
            LoadDefaultDetailsSetup(h.setup);
            // Set only after the load returns. An entry whose record fails to read does not throw
            // this far, since Load turns that into false, so it is not tried again.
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
    // Marks the setup as loaded even if it was never read, so that a later GetDefaultDetailsSetup
    // does not load stored entries over it.
    h.loaded = true;
    SaveDefaultDetailsSetup(h.setup);
}
