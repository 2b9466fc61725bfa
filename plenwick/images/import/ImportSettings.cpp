/*
 * Moves the import and export settings between shared objects in memory and a profile store. The
 * Get functions build each object on first use, and the functions at the end load or save it with
 * the program's profile. Reading and writing go through a Block, which ties a profile to one
 * section and converts the strings; an entry must have the same name in Load and Save. LUT lists
 * and sharpen values have their own functions, which are given Name instead of Section. Values
 * with a limited range are corrected on loading, not on saving.
 */
#include "plenwick/images/import/ImportSettings.h"

#include "platform/win/RegistryStore.h"
#include "plenwick/document/ImageImportPosition.h"

namespace
{
std::u16string U(const QString& s)
{
    return s.toStdU16String();
}

// Keeps a reference to the profile, so a Block must not outlive it; the functions here use one
// only as a local variable. The section name is copied.
class Block
{
public:
    Block(RegistryStore& profile, const QString& section) : m_profile(profile), m_section(U(section)) {}
    int Int(const char* entry, int def) const
    {
        return int(m_profile.GetProfileInt(m_section, U(QString::fromLatin1(entry)), def));
    }
    // A stored number other than 0 reads as true; the Save functions write 1 or 0.
    bool Bool(const char* entry, bool def) const { return Int(entry, def ? 1 : 0) != 0; }
    QString Text(const char* entry, const QString& def) const
    {
        return QString::fromStdU16String(
            m_profile.GetProfileString(m_section, U(QString::fromLatin1(entry)), U(def)));
    }
    void Put(const char* entry, int value) const
    {
        m_profile.WriteProfileInt(m_section, U(QString::fromLatin1(entry)), value);
    }
    void Put(const char* entry, const QString& value) const
    {
        m_profile.WriteProfileString(m_section, U(QString::fromLatin1(entry)), U(value));
    }
    void Remove(const QString& entry) const { m_profile.DeleteValue(m_section, U(entry)); }

private:
    RegistryStore& m_profile;
    std::u16string m_section;
};

// A quarter-turn count outside 0 to 3, compared as unsigned, becomes 0.
int QuarterTurns(int value)
{
    // A negative value turns into a large unsigned one, so one comparison catches both ends: -1
    // becomes 4294967295 and gives 0, while 3 stays 3.
    return unsigned(value) > 3u ? 0 : value;
}
} // namespace

// These texts are the names under which settings are stored, so after a change Load no longer
// finds what was saved before and falls back to the defaults.
const QString ImportFromDiskSettings::Section = QStringLiteral("Image From Disk");
const QString ImportFromDiskSettings::Name = QStringLiteral("ImportFromDisk");
const QString ImportFromHotSettings::Section = QStringLiteral("Images From Hot");
const QString ImportFromHotSettings::Name = QStringLiteral("ImportFromHot");
const QString ImagesImportSwitches::Section = QStringLiteral("Images Import");
const QString ImageExportSettings::Section = QStringLiteral("Image Export");
const QString ImageExportSettings::Name = QStringLiteral("ImageExport");

// Overwrites the fields with the stored values or the defaults given here, unsaved changes
// included. fromNumber and toNumber have no entry and keep what they hold.
void ImportFromDiskSettings::Load(RegistryStore& profile)
{
    const Block b(profile, Section);
    path = b.Text("Path", QString());
    filenamePre = b.Text("FilenamePre", QString());
    filenameWidth = b.Int("FilenameWidth", 1);
    filenamePost = b.Text("FilenamePost", QString());
    filenameExt = b.Text("FilenameExt", QString());
    rotate = QuarterTurns(b.Int("Rotate", 0));
    flipHorizontal = b.Bool("FlipHorizontal", false);
    flipVertical = b.Bool("FlipVertical", false);
    lut = b.Text("LUT", QString());
    LoadLutList(profile, Name, luts);
    LoadSharpenValues(profile, Name, sharpen);
    reference = b.Bool("Reference", true);
    keepPath = b.Bool("KeepPath", true);
    order = b.Int("Order", 0);
}

// The rotation is written as it stands; a count out of range is corrected by the next Load.
void ImportFromDiskSettings::Save(RegistryStore& profile) const
{
    const Block b(profile, Section);
    b.Put("Path", path);
    b.Put("FilenamePre", filenamePre);
    b.Put("FilenameWidth", filenameWidth);
    b.Put("FilenamePost", filenamePost);
    b.Put("FilenameExt", filenameExt);
    b.Put("Rotate", rotate);
    b.Put("FlipHorizontal", flipHorizontal ? 1 : 0);
    b.Put("FlipVertical", flipVertical ? 1 : 0);
    b.Put("LUT", lut);
    SaveLutList(profile, Name, luts);
    SaveSharpenValues(profile, Name, sharpen);
    b.Put("Reference", reference ? 1 : 0);
    b.Put("KeepPath", keepPath ? 1 : 0);
    b.Put("Order", order);
}

ImageAdjustments ImportFromDiskSettings::Adjustments() const
{
    ImageAdjustments a;
    // rotate is a public field that may have changed since Load, so its range is checked again.
    a.rotation = QuarterTurns(rotate);
    a.flipY = flipVertical;
    a.flipX = flipHorizontal;
    // With an empty key the list is not searched and a.lut keeps its initial value.
    if (!lut.isEmpty())
        a.lut = FindLutByKey(luts, lut);
    a.sharpen = sharpen;
    return a;
}

void ImportFromHotSettings::Load(RegistryStore& profile)
{
    const Block b(profile, Section);
    onClipboard = b.Bool("OnClipboard", false);
    onVorbel = b.Bool("OnVorbel", false);
    rotate = QuarterTurns(b.Int("Rotate", 0));
    flipHorizontal = b.Bool("FlipHorizontal", false);
    flipVertical = b.Bool("FlipVertical", false);
    lut = b.Text("LUT", QString());
    LoadLutList(profile, Name, luts);
    LoadSharpenValues(profile, Name, sharpen);
}

void ImportFromHotSettings::Save(RegistryStore& profile) const
{
    const Block b(profile, Section);
    b.Put("OnClipboard", onClipboard ? 1 : 0);
    b.Put("OnVorbel", onVorbel ? 1 : 0);
    b.Put("Rotate", rotate);
    b.Put("FlipHorizontal", flipHorizontal ? 1 : 0);
    b.Put("FlipVertical", flipVertical ? 1 : 0);
    b.Put("LUT", lut);
    SaveLutList(profile, Name, luts);
    SaveSharpenValues(profile, Name, sharpen);
}

// Handed out by reference: the atomic members make the struct impossible to copy, and changes made
// through one caller must reach the others.
ImagesImportSwitches& GetImagesImportSwitches()
{
    static ImagesImportSwitches switches;
    return switches;
}

// Fills two objects from one section, the switches and the import position. The atomics are set
// one after the other, so another thread can see matchTarnoby already new and useMasks still old.
void LoadImagesImportSwitches(RegistryStore& profile, bool firstStart)
{
    const Block b(profile, ImagesImportSwitches::Section);
    ImagesImportSwitches& s = GetImagesImportSwitches();
    ImageImportPosition& position = GetImageImportPosition();
    position.fromStart = b.Bool("Reverse", false);
    position.followImages = b.Bool("FollowImages", false);
    s.createSubject = b.Bool("CreateSubject", firstStart);
    s.matchTarnoby = b.Bool("MatchTarnoby", false);
    s.useExif = b.Bool("UseExif", true);
    s.useMasks = b.Bool("UseMasks", false);
    s.useBarcode = b.Bool("UseBarcode", false);
    s.barcodeMode = b.Int("BarcodeMode", 0);
    s.barcodeLeadImport = b.Int("BarcodeLeadImport", 1);
    s.barcodeLeadImportOff = b.Int("BarcodeLeadImportOff", 0);
}

void SaveImagesImportSwitches(RegistryStore& profile)
{
    const Block b(profile, ImagesImportSwitches::Section);
    const ImagesImportSwitches& s = GetImagesImportSwitches();
    const ImageImportPosition& position = GetImageImportPosition();
    b.Put("Reverse", position.fromStart ? 1 : 0);
    b.Put("FollowImages", position.followImages ? 1 : 0);
    b.Put("CreateSubject", s.createSubject ? 1 : 0);
    b.Put("MatchTarnoby", s.matchTarnoby ? 1 : 0);
    b.Put("UseExif", s.useExif ? 1 : 0);
    b.Put("UseMasks", s.useMasks ? 1 : 0);
    b.Put("UseBarcode", s.useBarcode ? 1 : 0);
    b.Put("BarcodeMode", s.barcodeMode);
    b.Put("BarcodeLeadImport", s.barcodeLeadImport);
    b.Put("BarcodeLeadImportOff", s.barcodeLeadImportOff);
}

// Starts as true in each run of the program, as it is neither loaded nor saved here.
std::atomic<bool>& ImportingOn()
{
    static std::atomic<bool> on{true};
    return on;
}

namespace
{
// Indexed 0 to 2, in step with the arrays of ImageExportSettings. The empty first text leaves the
// entry name bare for kind 0.
const char* const kKindText[3] = {"", "Family", "Folder"};

// Entry("Field", 1) gives FieldFamily, and kind 0 gives Field. The kind is not checked, so it must
// be 0 to 2. Callers use c_str() of the result within the same statement, while the temporary
// string still lives.
std::string Entry(const char* base, int kind)
{
    return std::string(base) + kKindText[kind];
}

// Only the codes in this list are accepted; Load replaces another one, such as 2, by 10.
bool ExportType(int type)
{
    for (int t : {10, 75, 3, 4, 6, 1, 56})
        if (t == type)
            return true;
    return false;
}
} // namespace

void ImageExportSettings::Load(RegistryStore& profile)
{
    const Block b(profile, Section);
    path = b.Text("Path", QString());
    // path must be read first, as it is the default here: Save leaves PathEdit out when both are
    // equal.
    pathEdit = b.Text("PathEdit", path);
    folder = QuarterTurns(b.Int("Folder", 0));
    for (int k = 0; k < 3; ++k)
        field[k] = b.Text(Entry("Field", k).c_str(), QString());
    filenameWidth = b.Int("FilenameWidth", 1);
    for (int k = 0; k < 3; ++k)
    {
        originalFilename[k] = b.Int(Entry("OriginalFilename", k).c_str(), 0);
        filenamePre[k] = b.Text(Entry("FilenamePre", k).c_str(), QString());
        filenamePost[k] = b.Text(Entry("FilenamePost", k).c_str(), QString());
        filenameText[k] = b.Text(Entry("FilenameText", k).c_str(), QStringLiteral("@imagefilename"));
    }
    filenameExt = b.Text("FilenameExt", QStringLiteral("jpg"));
    type = b.Int("Type", 10);
    if (!ExportType(type))
        type = 10;
    bits = b.Int("Bits", 24);
    // Two values are accepted; a stored 16, for example, becomes 24.
    if (bits != 24 && bits != 8)
        bits = 24;
    sameSize = b.Bool("SameSize", true);
    sizeX = b.Int("SizeX", 100);
    sizeY = b.Int("SizeY", 100);
    dpi = b.Int("DPI", 75);
    lut = b.Text("LUT", QString());
    LoadLutList(profile, Name, luts);
    LoadSharpenValues(profile, Name, sharpen);
    doSelected = b.Bool("DoSelected", false);
    doFiltered = b.Bool("DoFiltered", false);
    doOff = b.Bool("DoOff", false);
    transparencyUse = b.Bool("TransparencyUse", false);
    transparencyColor = b.Int("TransparencyColor", 0);
    copyOriginals = b.Bool("CopyOriginals", false);
    useDrafts = b.Bool("UseDrafts", false);
    withMask = b.Bool("WithMask", true);
    withBackground = b.Bool("WithBackground", true);
}

void ImageExportSettings::Save(RegistryStore& profile) const
{
    const Block b(profile, Section);
    b.Put("Path", path);
    // An equal pathEdit is not stored, and an entry left from an earlier save is removed.
    // Otherwise the next Load would bring back the old text instead of following path.
    if (pathEdit != path)
        b.Put("PathEdit", pathEdit);
    else
        b.Remove(QStringLiteral("PathEdit"));
    b.Put("Folder", folder);
    for (int k = 0; k < 3; ++k)
        b.Put(Entry("Field", k).c_str(), field[k]);
    b.Put("FilenameWidth", filenameWidth);
    for (int k = 0; k < 3; ++k)
    {
        b.Put(Entry("OriginalFilename", k).c_str(), originalFilename[k]);
        b.Put(Entry("FilenamePre", k).c_str(), filenamePre[k]);
        b.Put(Entry("FilenamePost", k).c_str(), filenamePost[k]);
        b.Put(Entry("FilenameText", k).c_str(), filenameText[k]);
    }
    b.Put("FilenameExt", filenameExt);
    b.Put("Type", type);
    b.Put("Bits", bits);
    b.Put("SameSize", sameSize ? 1 : 0);
    b.Put("SizeX", sizeX);
    b.Put("SizeY", sizeY);
    b.Put("DPI", dpi);
    b.Put("LUT", lut);
    SaveLutList(profile, Name, luts);
    SaveSharpenValues(profile, Name, sharpen);
    b.Put("DoSelected", doSelected ? 1 : 0);
    b.Put("DoFiltered", doFiltered ? 1 : 0);
    b.Put("DoOff", doOff ? 1 : 0);
    b.Put("TransparencyUse", transparencyUse ? 1 : 0);
    b.Put("TransparencyColor", transparencyColor);
    b.Put("CopyOriginals", copyOriginals ? 1 : 0);
    b.Put("UseDrafts", useDrafts ? 1 : 0);
    b.Put("WithMask", withMask ? 1 : 0);
    b.Put("WithBackground", withBackground ? 1 : 0);
}

// A function-local static is built once, on the first call, even with several threads; access to
// its fields afterwards is not locked.
ImportFromDiskSettings& GetImportFromDiskSettings()
{
    static ImportFromDiskSettings settings;
    return settings;
}

ImportFromHotSettings& GetImportFromHotSettings()
{
    static ImportFromHotSettings settings;
    return settings;
}

ImageExportSettings& GetImageExportSettings()
{
    static ImageExportSettings settings;
    return settings;
}

namespace
{
RegistryStore& ProgramProfile()
{
    return RegistryStore::ForApplication(u"Plenwick");
}
} // namespace

// Fills the shared object in place, so references taken earlier see the loaded values.
void LoadImageFromDiskSettings()
{
    GetImportFromDiskSettings().Load(ProgramProfile());
}

// Stores what the shared object holds at this moment; a save before the first load would write the
// built-in values over the stored ones.
void SaveImageFromDiskSettings()
{
    GetImportFromDiskSettings().Save(ProgramProfile());
}

void LoadImagesFromHotSettings()
{
    GetImportFromHotSettings().Load(ProgramProfile());
}

void SaveImagesFromHotSettings()
{
    GetImportFromHotSettings().Save(ProgramProfile());
}

// firstStart only changes the default of CreateSubject; a stored entry wins over it.
void LoadImagesImportSettings(bool firstStart)
{
    LoadImagesImportSwitches(ProgramProfile(), firstStart);
}

void SaveImagesImportSettings()
{
    SaveImagesImportSwitches(ProgramProfile());
}

void LoadImageExportSettings()
{
    GetImageExportSettings().Load(ProgramProfile());
}

// Besides writing, this can delete an entry: PathEdit goes when it equals Path.
void SaveImageExportSettings()
{
    GetImageExportSettings().Save(ProgramProfile());
}
