// The "Details Export" settings: file type, separators, the list of columns, one line per
// subject or per image, and the forms of the correction and cropping columns.
#pragma once

#include <QString>

#include <vector>

class SettingsProfile;

/// One column of the file: a subject detail field (Name not empty), else a column kind (ID, a
/// template token such as "{name}"), else always empty. Length matters only for fixed width.
struct DetailsExportColumn
{
    QString id;
    QString name;
    int length = 0;

    friend bool operator==(const DetailsExportColumn&, const DetailsExportColumn&) = default;
};

class DetailsExportColumns
{
public:
    void AddField(const QString& name, int length) { m_columns.push_back({QString(), name, length}); }
    void AddToken(const QString& id, int length) { m_columns.push_back({id, QString(), length}); }
    void AddEmpty(int length) { m_columns.push_back({QString(), QString(), length}); }
    void RemoveAll() { m_columns.clear(); }
    int GetCount() const { return int(m_columns.size()); }
    const DetailsExportColumn& GetAt(int index) const { return m_columns.at(size_t(index)); }

    /// The section "Details Export" + "\" + `entry`: "Count" and, for n from 1, "ID%d",
    /// "Name%d" and "Length%d" (each absent when empty or 0).
    void Load(SettingsProfile& profile, const QString& entry);
    void Save(SettingsProfile& profile, const QString& entry) const;

    friend bool operator==(const DetailsExportColumns&, const DetailsExportColumns&) = default;

private:
    std::vector<DetailsExportColumn> m_columns;
};

/// One column kind of the export: its ID and the label of the setup's choice list.
struct ExportColumnKind
{
    const char* id;
    const char* label;
};
/// The 19 column kinds in the order of the setup's choice list ("{name}" is kind 1).
const std::vector<ExportColumnKind>& ExportColumnKinds();

struct DetailsExportSettings
{
    static const QString Section; // "Details Export"

    QString path;
    int fileType = 1; // 1 delimited, 0 fixed width
    bool fieldDelimitedTab = false;
    int fieldDelimiter = ','; // low 16 bits kept
    DetailsExportColumns columns;
    int how = 0; // 0 a line per subject, 1 a line per matched image
    QString sortField;
    int imageCorrectionsFormat = 0; // read only
    int imageCroppingFormat = 4;    // read only
    /// "Utf8TextFiles" of the export settings (section "Export"): UTF-8 with a byte-order mark
    /// in place of the 8-bit code page.
    bool utf8TextFiles = false;

    void Load(SettingsProfile& profile);
    /// Writes all but the two format values.
    void Save(SettingsProfile& profile) const;
};

DetailsExportSettings& GetDetailsExportSettings();
void LoadDetailsExportSettings();
void SaveDetailsExportSettings();
/// The export settings' UTF-8 choice, used by the text export and its setup.
void SetUtf8TextFiles(bool utf8);
