// PathLists: the user's folder lists and last-used folders of the "Paths" section, beside the
// open database job's own lists.
#pragma once

#include <QString>
#include <QStringList>

class SettingsProfile;

/// The most entries a stored folder list is read with.
constexpr int MaxPathListCount = 10000;

class PathLists
{
public:
    /// The section of the lists and single folders.
    static const QString Section; // "Paths"

    // The user's lists, loaded from and saved to "Paths\Images", "Paths\Graphics",
    // "Paths\Backgrounds" and "Paths\Designs".
    QStringList images;
    QStringList graphics;
    QStringList backgrounds;
    QStringList designs; // template folders

    // The open database job's lists: set when such a job opens, emptied when it closes.
    QStringList jobImages;
    QStringList jobGraphics;
    QStringList jobBackgrounds;
    QStringList jobDesigns;

    // Last-used folders, values of "Paths".
    QString designFiles;    // "Design Files": the template-file dialog
    QString designGraphics; // "Design Graphics": the graphics dialogs
    QString imageMasks;     // "Image Masks": the mask dialogs
    QString cd;             // "CD": the school-association CD import

    /// The image folder list: the job's when `jobs` is set, else the user's.
    const QStringList& ImagePaths(bool jobs) const { return jobs ? jobImages : images; }
    const QStringList& GraphicsPaths(bool jobs) const { return jobs ? jobGraphics : graphics; }
    const QStringList& DesignPaths(bool jobs) const { return jobs ? jobDesigns : designs; }

    /// Loads the four user lists and the four single folders; missing values give empty ones.
    void Load(SettingsProfile& profile);
    /// Saves them; stale "Path%d" values beyond the new count are deleted.
    void Save(SettingsProfile& profile) const;
    /// Load and Save on the program's own profile (the registry store of "Plenwick").
    void Load();
    void Save() const;
};

/// Empties `list`, then reads "Count" and "Path1" .. "Path<Count>" (missing: empty entries) of
/// `section`. A negative count reads nothing, and a count above MaxPathListCount reads that many,
/// so a corrupt count never makes a huge list.
void LoadPathList(SettingsProfile& profile, QStringList& list, const QString& section);
/// Writes "Path1" .. "Path<N>" and "Count" = N, then deletes "Path<N+1>" .. "Path<old Count>".
void SavePathList(SettingsProfile& profile, const QStringList& list, const QString& section);
/// Same length and every string equal (case-sensitive).
bool PathListsEqual(const QStringList& a, const QStringList& b);
