// The settings of the image import: the "Image From Disk" and "Images From Hot" blocks, the
// "Images Import" switches that both import windows and the import options panel share, the
// "Image Export" block kept with them, and the importing-on switch. The switches a running
// import reads while it runs are atomic; the rest is copied when a worker starts.
#pragma once

#include "shared/imaging/ImageAdjustments.h"
#include "shared/imaging/LutList.h"
#include "shared/imaging/SharpenValues.h"

#include <QString>

#include <atomic>

class RegistryStore;

struct ImportFromDiskSettings
{
    static const QString Section; // "Image From Disk"
    static const QString Name;    // "ImportFromDisk": its LUT list and sharpen section

    QString path;
    int fromNumber = 0;
    int toNumber = 0;
    QString filenamePre;
    int filenameWidth = 1;
    QString filenamePost;
    QString filenameExt;
    int rotate = 0;
    bool flipVertical = false;
    bool flipHorizontal = false;
    QString lut;
    LutList luts;
    SharpenValues sharpen; // off, 3, 100 before loading
    bool reference = true;
    bool keepPath = true;
    int order = 0;

    void Load(RegistryStore& profile);
    void Save(RegistryStore& profile) const;
    /// The rotation, the flips, the LUT of the list whose key is `lut` and the sharpen values.
    ImageAdjustments Adjustments() const;
};

struct ImportFromHotSettings
{
    static const QString Section; // "Images From Hot"
    static const QString Name;    // "ImportFromHot"

    bool onClipboard = false;
    bool onVorbel = false;
    int rotate = 0;
    bool flipVertical = false;
    bool flipHorizontal = false;
    QString lut;
    LutList luts;
    SharpenValues sharpen;

    void Load(RegistryStore& profile);
    void Save(RegistryStore& profile) const;
};

/// "Images Import". Reverse and FollowImages are the import position's `fromStart` and
/// `followImages` (plenwick/document/ImageImportPosition.h).
struct ImagesImportSwitches
{
    static const QString Section; // "Images Import"

    bool createSubject = false;
    std::atomic<bool> matchTarnoby{false}; // read by a running import as it gets to each file
    bool useExif = true;
    std::atomic<bool> useMasks{false}; // read by a running import as it gets to each file
    bool useBarcode = false;
    int barcodeMode = 0;
    int barcodeLeadImport = 1;
    int barcodeLeadImportOff = 0;
};
ImagesImportSwitches& GetImagesImportSwitches();
/// Reads the section; `firstStart` (no main-window placement was saved) makes a missing
/// "CreateSubject" true.
void LoadImagesImportSwitches(RegistryStore& profile, bool firstStart);
void SaveImagesImportSwitches(RegistryStore& profile);

/// False while importing is paused; imported images wait while it is false.
std::atomic<bool>& ImportingOn();

struct ImageExportSettings
{
    static const QString Section; // "Image Export"
    static const QString Name;    // "ImageExport": its LUT list and sharpen section

    QString path;
    QString pathEdit;
    int folder = 0;
    QString field[3]; // subject, family, folder
    int filenameWidth = 1;
    int originalFilename[3] = {0, 0, 0};
    QString filenamePre[3];
    QString filenamePost[3];
    QString filenameText[3] = {QStringLiteral("@imagefilename"), QStringLiteral("@imagefilename"),
                               QStringLiteral("@imagefilename")};
    QString filenameExt = QStringLiteral("jpg");
    int type = 10;
    int bits = 24;
    bool sameSize = true;
    int sizeX = 100;
    int sizeY = 100;
    int dpi = 75;
    QString lut;
    LutList luts;
    SharpenValues sharpen;
    bool doSelected = false, doFiltered = false, doOff = false, transparencyUse = false;
    int transparencyColor = 0;
    bool copyOriginals = false, useDrafts = false;
    bool withMask = true, withBackground = true;

    void Load(RegistryStore& profile);
    void Save(RegistryStore& profile) const;
};

ImportFromDiskSettings& GetImportFromDiskSettings();
ImportFromHotSettings& GetImportFromHotSettings();
ImageExportSettings& GetImageExportSettings();

/// The entries of the program's module settings lists, over the program's profile: the blocks
/// are loaded at start-up in the order "Image From Disk", "Images From Hot", "Images Import",
/// "Image Export" and saved at exit in the same order. `firstStart`: no main-window placement
/// had been saved.
void LoadImageFromDiskSettings();
void SaveImageFromDiskSettings();
void LoadImagesFromHotSettings();
void SaveImagesFromHotSettings();
void LoadImagesImportSettings(bool firstStart);
void SaveImagesImportSettings();
void LoadImageExportSettings();
void SaveImageExportSettings();
