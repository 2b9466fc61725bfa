// A job's crop aspect ratios with the trim and head-guide settings, and the default list.
#pragma once

#include "plenwick/document/ObjectID.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>

class Archive;
class QWidget;

/// The list of crop aspect ratios; copies share the entries until one of them changes.
class AspectRatios
{
public:
    struct Entry
    {
        bool locked = false; // not archived
        ObjectID id;
        QString description;
        int32_t width = 1;
        int32_t height = 1;
        uint32_t color = 0; // COLORREF 0x00BBGGRR
        bool on = true;

        bool operator==(const Entry& o) const
        {
            return locked == o.locked && id == o.id && description == o.description && width == o.width &&
                   height == o.height && color == o.color && on == o.on;
        }

        /// Reads one entry (never locked); a schema other than major 1 throws BadSchema.
        static void Read(Archive& ar, Entry& entry);
        static void Write(Archive& ar, const Entry& entry);
    };

    QList<Entry> entries;
    bool trim = false;
    int32_t trimWidth = 1;
    int32_t trimHeight = 1;
    bool headGuide = false;
    float headCentre = 0.5f;
    float headTop = 0.08f;
    float headBottom = 0.82f;
    int32_t ovalWidth = 2;
    int32_t ovalHeight = 3;

    bool operator==(const AspectRatios& o) const;
    bool operator!=(const AspectRatios& o) const { return !(*this == o); }

    /// Resets to the defaults, then reads a record of major 1, 2 or 3 (any minor); other
    /// majors throw Archive::BadSchema, a short record Archive::EndOfFile.
    static void Read(Archive& ar, AspectRatios& list);
    /// Writes the oldest version that holds every setting that differs from its default.
    static void Write(Archive& ar, const AspectRatios& list);
    /// The schema word Write uses for this list.
    uint16_t WrittenSchema() const;

    static void ReadTrim(Archive& ar, AspectRatios& list);
    static void ReadHeadGuide(Archive& ar, AspectRatios& list);
    static void WriteHeadGuide(Archive& ar, const AspectRatios& list);

    void Append(const Entry& entry) { entries.append(entry); }
    /// Back to an empty list with default trim and head-guide settings.
    void Reset() { *this = AspectRatios(); }

    /// Fills the list from "General"/"AspectRatios"; absent or empty: the built-in list.
    /// A record that fails to parse gives false.
    bool Load();
    /// Stores the list as "General"/"AspectRatios"; false when the record cannot be written
    /// (nothing is stored then, so the setting never holds a partial record).
    bool Save() const;

    /// The ratio whose long to short side is largest, oriented like (width, height); the
    /// size itself when no entry qualifies. Equally elongated entries: the first wins.
    std::pair<int32_t, int32_t> GetMostElongated(int32_t width, int32_t height, bool enabledOnly) const;

    /// The built-in default list: "4:5", "5:7", "2:3".
    static AspectRatios BuiltIn();

    /// The editor of a list (the aspect-ratio dialog, which the program sets at start): true
    /// when the user accepted and the list changed in place.
    using Editor = std::function<bool(QWidget* parent, AspectRatios& list)>;
    static void SetEditor(Editor editor);
    /// Runs the editor on this list; false when the user cancels or no editor is set.
    bool Edit(QWidget* parent);
};

/// The program's default list, loaded on first use.
AspectRatios& GetDefaultAspectRatios();

/// The head-guide drawing options, section "Head Guide".
struct HeadGuideSettings
{
    int lineType = 1; // 0 none, 1 dotted, 2 solid
    uint32_t lineColor = 0xFFFFFF;
    bool fadeOn = true;
    int fadeAmount = 60;
};
HeadGuideSettings& GetHeadGuideSettings();
void LoadHeadGuideSettings();
void SaveHeadGuideSettings();
