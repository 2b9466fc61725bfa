// Aspect-ratio list: archive record with its three versions, settings and the elongation lookup.
#include "plenwick/document/AspectRatios.h"

#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentLogInternal.h"
#include "plenwick/document/DocumentSettingsInternal.h"

#include <algorithm>

namespace
{
constexpr const char* kSource = "AspectRatios";

// Holds the member initialisers from the header, so the head-guide test in WrittenSchema follows
// them when they change.
const AspectRatios kDefaults;
} // namespace

// The entries are compared with their locked flag, which is not archived, so a list with a locked
// entry differs from the same list read back. The floats are compared exactly.
bool AspectRatios::operator==(const AspectRatios& o) const
{
    return entries == o.entries && trim == o.trim && trimWidth == o.trimWidth && trimHeight == o.trimHeight &&
           headGuide == o.headGuide && headCentre == o.headCentre && headTop == o.headTop &&
           headBottom == o.headBottom && ovalWidth == o.ovalWidth && ovalHeight == o.ovalHeight;
}

void AspectRatios::Entry::Read(Archive& ar, Entry& entry)
{
    doc_archive::ReadKnownSchema(ar, kSource, 60);
    // The fields go into a local entry first, so a record that ends early leaves the caller's
    // entry as it was.
    Entry e;
    ObjectID::Read(ar, e.id);
    e.description = doc_archive::ReadString(ar);
    e.width = doc_archive::ReadInt32(ar);
    e.height = doc_archive::ReadInt32(ar);
    // The colour is archived as a signed number; the casts here and in Write keep its bits.
    e.color = static_cast<uint32_t>(doc_archive::ReadInt32(ar));
    e.on = doc_archive::ReadByte(ar) != 0;
    // The record has no byte for this flag, so it must not be expected from the archive.
    e.locked = false;
    entry = e;
}

// The values carry no names or tags in the archive, so their order and widths must match
// Entry::Read exactly.
void AspectRatios::Entry::Write(Archive& ar, const Entry& entry)
{
    doc_archive::WriteSchema(ar, 0x0100);
    ObjectID::Write(ar, entry.id);
    doc_archive::WriteString(ar, entry.description);
    doc_archive::WriteInt32(ar, entry.width);
    doc_archive::WriteInt32(ar, entry.height);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(entry.color));
    doc_archive::WriteByte(ar, entry.on ? 1 : 0);
}

void AspectRatios::ReadTrim(Archive& ar, AspectRatios& list)
{
    doc_archive::ReadKnownSchema(ar, kSource, 80);
    list.trim = doc_archive::ReadByte(ar) != 0;
    list.trimWidth = doc_archive::ReadInt32(ar);
    list.trimHeight = doc_archive::ReadInt32(ar);
}

// This part has a schema word of its own, apart from the one that starts the whole record.
// WriteHeadGuide must keep the same order.
void AspectRatios::ReadHeadGuide(Archive& ar, AspectRatios& list)
{
    doc_archive::ReadKnownSchema(ar, kSource, 90);
    list.headGuide = doc_archive::ReadByte(ar) != 0;
    list.headCentre = doc_archive::ReadFloat(ar);
    list.headTop = doc_archive::ReadFloat(ar);
    list.headBottom = doc_archive::ReadFloat(ar);
    list.ovalWidth = doc_archive::ReadInt32(ar);
    list.ovalHeight = doc_archive::ReadInt32(ar);
}

void AspectRatios::WriteHeadGuide(Archive& ar, const AspectRatios& list)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteByte(ar, list.headGuide ? 1 : 0);
    doc_archive::WriteFloat(ar, list.headCentre);
    doc_archive::WriteFloat(ar, list.headTop);
    doc_archive::WriteFloat(ar, list.headBottom);
    doc_archive::WriteInt32(ar, list.ovalWidth);
    doc_archive::WriteInt32(ar, list.ovalHeight);
}

void AspectRatios::Read(Archive& ar, AspectRatios& list)
{
    // An older record lacks the later parts, and this reset is what gives them their defaults.
    list.Reset();
    // The high byte is the major version: 0x0300 gives 3, and 0x0205 gives 2 with its minor number
    // dropped.
    const int major = doc_archive::ReadKnownSchema(ar, kSource, 110, 3) >> 8;
    const int32_t count = doc_archive::ReadInt32(ar);
    for (int32_t i = 0; i < count; ++i)
    {
        Entry e;
        Entry::Read(ar, e); // a short record stops the loop at the end of the bytes
        list.entries.append(e);
    }
    // The parts add up: a record of version 3 holds the trim part too, and it comes before the
    // head guide.
    if (major >= 2)
        ReadTrim(ar, list);
    if (major >= 3)
        ReadHeadGuide(ar, list);
}

uint16_t AspectRatios::WrittenSchema() const
{
    // The newest part is tested first because a higher version includes the lower ones. A list
    // with trim on and headTop at 0.1 needs 0x0300; one with only trimWidth at 5 needs 0x0200.
    if (headGuide || headCentre != kDefaults.headCentre || headTop != kDefaults.headTop ||
        headBottom != kDefaults.headBottom || ovalWidth != kDefaults.ovalWidth ||
        ovalHeight != kDefaults.ovalHeight)
        return 0x0300;
    // These values repeat the header's initialisers for the trim settings; change them together,
    // or a changed default would be taken for a user's setting.
    if (trim || trimWidth != 1 || trimHeight != 1)
        return 0x0200;
    return 0x0100;
}

void AspectRatios::Write(Archive& ar, const AspectRatios& list)
{
    // One result decides both the schema word and the parts that follow, so Read finds just what
    // the word announces.
    const uint16_t schema = list.WrittenSchema();
    doc_archive::WriteSchema(ar, schema);
    doc_archive::WriteInt32(ar, static_cast<int32_t>(list.entries.size()));
    for (const Entry& e : list.entries)
        Entry::Write(ar, e);
    if (schema >= 0x0200)
    {
        // ReadTrim expects this inner schema word before the trim values.
        doc_archive::WriteSchema(ar, 0x0100);
        doc_archive::WriteByte(ar, list.trim ? 1 : 0);
        doc_archive::WriteInt32(ar, list.trimWidth);
        doc_archive::WriteInt32(ar, list.trimHeight);
    }
    if (schema >= 0x0300)
        WriteHeadGuide(ar, list);
}

AspectRatios AspectRatios::BuiltIn()
{
    AspectRatios list;
    // The colours have blue in the high byte and red in the low one: 0x0000FF is red and 0x00FFFF
    // is yellow.
    const struct
    {
        const char* text;
        int32_t w, h;
        uint32_t color;
    } rows[] = {{"4:5", 4, 5, 0x0000FF}, {"5:7", 5, 7, 0x00FFFF}, {"2:3", 2, 3, 0x40FF00}};
    for (const auto& row : rows)
    {
        Entry e;
        e.description = QString::fromLatin1(row.text);
        e.width = row.w;
        e.height = row.h;
        e.color = row.color;
        e.on = true;
        list.entries.append(e);
    }
    return list;
}

bool AspectRatios::Load()
{
    // An absent setting and an empty one look the same here, and both count as success with the
    // built-in list.
    const QByteArray bytes =
        doc_settings::GetBinary(QStringLiteral("General"), QStringLiteral("AspectRatios"));
    if (bytes.isEmpty())
    {
        *this = BuiltIn();
        return true;
    }
    try
    {
        // Read fills this very object and resets it first, so after a false result the earlier
        // content is gone. Exceptions that do not derive from std::exception pass on to the
        // caller.
        doc_archive::ReadRecord(bytes, [this](Archive& ar) { Read(ar, *this); });
        return true;
    }
    catch (const std::exception&)
    {
        LogSwallowedException(DocumentLog(), "the aspect ratios setting was not read");
        return false;
    }
}

bool AspectRatios::Save() const
{
    QByteArray bytes;
    try
    {
        // The record is completed in memory before the setting is touched, so a failure keeps the
        // stored one.
        bytes = doc_archive::WriteRecord([this](Archive& ar) { Write(ar, *this); });
    }
    catch (const std::exception&)
    {
        LogSwallowedException(DocumentLog(), "the aspect ratios setting was not written");
        return false;
    }
    doc_settings::SetBinary(QStringLiteral("General"), QStringLiteral("AspectRatios"), bytes);
    return true;
}

std::pair<int32_t, int32_t> AspectRatios::GetMostElongated(int32_t width, int32_t height,
                                                           bool enabledOnly) const
{
    // A square size counts as portrait, so its result has the short side first.
    const bool landscape = height < width;
    bool found = false;
    std::pair<int32_t, int32_t> best{width, height};
    double bestQuotient = 0.0;
    for (const Entry& e : entries)
    {
        if (enabledOnly && !e.on)
            continue;
        const int32_t longSide = std::max(e.width, e.height);
        const int32_t shortSide = std::min(e.width, e.height);
        // A zero side gets quotient 0 instead of a division by zero, so a later entry with a
        // positive quotient replaces it.
        const double quotient = shortSide != 0 ? static_cast<double>(longSide) / shortSide : 0.0;
        // The first entry that qualifies is taken whatever its quotient. After that only a larger
        // one wins: 2:3 stays ahead of 4:6, as both give 1.5.
        if (!found || quotient > bestQuotient)
        {
            // The entry's own numbers are turned to fit the size. With the built-in list the
            // quotients are 1.25, 1.4 and 1.5, so 600 by 400 gives 3 and 2, and 400 by 600 gives 2
            // and 3.
            best = landscape ? std::pair{longSide, shortSide} : std::pair{shortSide, longSide};
            bestQuotient = quotient;
            found = true;
        }
    }
    return best;
}

// Callers share this one list, so a change through the reference is seen by later callers.
AspectRatios& GetDefaultAspectRatios()
{
    static AspectRatios list;
    static bool loaded = false;
    if (!loaded)
    {
        try
        {
            list.Load();
            // Set only after Load returns. An exception skips this line, and the next call tries
            // again.
            loaded = true; // a false result is not retried
        }
        catch (...)
        {
            LogSwallowedException(DocumentLog(), "the default aspect ratios were not read");
        }
    }
    return list;
}

HeadGuideSettings& GetHeadGuideSettings()
{
    static HeadGuideSettings settings;
    return settings;
}

// The fallback values equal the initialisers of HeadGuideSettings, so a missing key leaves the
// same state as a fresh object. Keep the two in step.
void LoadHeadGuideSettings()
{
    const QString section = QStringLiteral("Head Guide");
    HeadGuideSettings& s = GetHeadGuideSettings();
    s.lineType = doc_settings::GetInt(section, QStringLiteral("LineType"), 1);
    s.lineColor = static_cast<uint32_t>(doc_settings::GetInt(section, QStringLiteral("LineColor"), 0xFFFFFF));
    s.fadeOn = doc_settings::GetInt(section, QStringLiteral("FadeOn"), 1) != 0;
    s.fadeAmount = doc_settings::GetInt(section, QStringLiteral("FadeAmount"), 60);
}

// The key names must match those in LoadHeadGuideSettings, since a misspelt key would silently
// read back as its default.
void SaveHeadGuideSettings()
{
    const QString section = QStringLiteral("Head Guide");
    const HeadGuideSettings& s = GetHeadGuideSettings();
    doc_settings::SetInt(section, QStringLiteral("LineType"), s.lineType);
    doc_settings::SetInt(section, QStringLiteral("LineColor"), static_cast<int>(s.lineColor));
    doc_settings::SetInt(section, QStringLiteral("FadeOn"), s.fadeOn ? 1 : 0);
    doc_settings::SetInt(section, QStringLiteral("FadeAmount"), s.fadeAmount);
}
