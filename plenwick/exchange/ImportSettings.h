// The "Details Import" settings: file type and separators, where each column is, how subjects
// are found again and merged, and whether and how images are matched and set.
#pragma once

#include <QString>

#include <map>

class SettingsProfile;

/// Where one column is: From and To, the 1-based first and last character of a fixed column,
/// and Field#, the 1-based column number of a delimited file; 0 means unset.
struct ImportColumn
{
    int from = 0;
    int to = 0;
    int field = 0;

    bool IsZero() const { return from == 0 && to == 0 && field == 0; }
    friend bool operator==(const ImportColumn&, const ImportColumn&) = default;
};

/// The column place stored as the values name + "_From", "_To" and "_No" of `section`.
ImportColumn ReadImportColumn(SettingsProfile& profile, const QString& section, const QString& name);
/// Writes the three values; a part that is 0 is deleted instead.
void WriteImportColumn(SettingsProfile& profile, const QString& section, const QString& name,
                       const ImportColumn& place);

/// Where each subject detail field is: a table by field name (which the import reads) and one
/// by field key, carried from the profile back into it unchanged.
class ImportFieldMap
{
public:
    /// The column place of a name (case-sensitive); all zero for a name that is not in the table.
    ImportColumn Lookup(const QString& name) const;
    /// Stores the column place under the name, or removes the name when the column place is all zero.
    void Set(const QString& name, const ImportColumn& place);
    const std::map<QString, ImportColumn>& Names() const { return m_names; }
    std::map<QString, ImportColumn>& Keys() { return m_keys; }

    /// The sub-sections `section` + "\Names" and "\IDs".
    void Load(SettingsProfile& profile, const QString& section);
    void Save(SettingsProfile& profile, const QString& section) const;

private:
    std::map<QString, ImportColumn> m_names;
    std::map<QString, ImportColumn> m_keys;
};

struct DetailsImportSettings
{
    static const QString Section; // "Details Import"

    QString path;     // folder of the last imported file, with its trailing separator
    int fileType = 1; // 0 fixed columns, 1 delimited
    bool fieldDelimitedTab = false;
    int fieldDelimiter = ','; // 0: none (one field per line)
    int fieldLineBreak = 0;   // stands for a line break inside values; read only
    bool skipFirstLine = false;
    int matchBy = 0;    // 0 by the order in the file, 1 by the image-id column
    int matchImage = 0; // 0 number, 1 tag, 2 sequence code, 3 file name
    int different = 2;  // 0 leave, 1 replace all, 2 fill blank fields, 3 update fields
    bool itemMatchImage = false;
    bool importPose = false;
    bool importPrimary = false;
    bool importCropping = false;
    bool importCorrections = false;
    bool importMask = false;
    bool importBackground = false;
    bool importChromakey = false;
    bool importChromaProtect = false;
    bool importRetouch = false;
    QString itemUniqueField; // empty: no search; "{key}": the job key; else a field name
    ImportColumn fieldKey, fieldImage, fieldItem, fieldFolder, fieldFamily, fieldLabel, fieldPose,
        fieldPrimary, fieldCropping, fieldCorrections, fieldMask, fieldBackground, fieldChromakey,
        fieldChromaProtect, fieldRetouch;
    ImportFieldMap fieldMapItem;

    /// TAB when FieldDelimitedTab, else the FieldDelimiter character.
    QChar Delimiter() const;

    /// Reads every value; values that are missing keep the ones in memory, choices out of their
    /// ranges become 0.
    void Load(SettingsProfile& profile);
    /// Writes every value but FieldLineBreak.
    void Save(SettingsProfile& profile) const;
};

/// The program's settings, read at start-up and written at exit by the central lists.
DetailsImportSettings& GetDetailsImportSettings();
void LoadDetailsImportSettings();
void SaveDetailsImportSettings();
