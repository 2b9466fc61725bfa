// ImageRecordCache: what the database back end keeps of the open job's images: the image index
// (the ordered ids of each image type), the records read on demand, the per-image type, mask
// and background, the image views, the adjustments waiting for the deferred writer, the poses
// and the statements built from the image fields. A reset empties all of it.
#pragma once

#include "plenwick/database/backend/DetailStore.h"
#include "plenwick/database/backend/SubjectCaches.h"
#include "plenwick/document/CaseInsensitiveLess.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectID.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

/// The images of one type in number order: position p holds image number p + 1.
struct ImageTypeList
{
    std::vector<ObjectID> ids;
    std::map<ObjectID, int, ObjectIDLess> positions; // always the inverse of `ids`
    bool stale = true;                               // `ids` must be read again

    /// Empties `ids` and `positions`; `stale` is unchanged.
    void Clear();
    /// Every position at least `position` moves one up (or down).
    void ShiftPositions(int position, bool up);
    /// Inserts the id at the 0-based position (clamped into the list); nothing when listed.
    void InsertAt(int position, const ObjectID& id);
    /// Appends the id; nothing when listed.
    void Append(const ObjectID& id);
    /// Takes the id out, the later images moving down by one; false when it was not listed.
    bool Remove(const ObjectID& id);
    /// The 0-based position of the id; -1 when it is not listed.
    int PositionOf(const ObjectID& id) const;
};

/// The adjustments of one image waiting for the deferred writer; the last change of a kind wins.
struct PendingAdjustments
{
    enum Part : int
    {
        CropScalePart = 0x01,
        ViewCropScalesPart = 0x02,
        ColorCorrectPart = 0x04,
        ChromaKeyPart = 0x08,
        RotationPart = 0x10,
        MarksPart = 0x20,
    };
    int flags = 0;
    CropScale cropScale;
    std::map<ObjectID, CropScale, ObjectIDLess> viewCropScales;
    ColorCorrect colorCorrect;
    ChromaKey chromaKey;
    int rotation = 0; // the absolute value to store
    ImageMarks marks;
};

using ImageIdTextMap = std::map<ObjectID, QString, ObjectIDLess>;

struct ImageRecordCache
{
    std::map<int, ImageTypeList> typeLists;                // the image index
    std::map<ObjectID, ImageRecord, ObjectIDLess> records; // the record cache
    HeldStatement recordQuery;                             // built from the image fields
    std::map<ObjectID, int, ObjectIDLess> types;           // type of each image asked for
    ImageIdTextMap masks;                                  // mask id (empty: none)
    ImageIdTextMap backgrounds;                            // background id (empty: none)
    // ---- Image views: code -> view id, codes compared without regard to case
    std::map<QString, ObjectID, CaseInsensitiveLess> views;
    bool viewsStale = true;
    // ---- Adjustments waiting for the deferred writer, in ObjectID order
    std::map<ObjectID, PendingAdjustments, ObjectIDLess> pending;
    bool deferAdjustments = true; // cleared only while one entry is written
    // ---- Poses
    PoseSet subjectPoses;
    PoseSet familyPoses;
    PoseSet folderPoses;
    bool subjectPosesStale = true;
    bool familyPosesStale = true;
    bool folderPosesStale = true;
    std::map<ObjectID, PoseSet, ObjectIDLess> imagePoses;
    // ---- Detail values: ImageDetails columns and ImageExtras rows (images have no tags)
    DetailStore details{DetailTables{"ImageDetails", "ImageExtras", nullptr, "ImageID"}};

    /// Empties everything; the pending adjustments go too (the reset's caller writes them first).
    void Reset();
    /// Every pose set emptied and marked stale.
    void DropPoseSets();
};

/// The column form of a chroma-key text: zlib at the default level, then URL-safe Base64 with
/// padding; an empty text stays empty.
QByteArray PackKeyerText(const QByteArray& text);
/// The text of a column: Base64 (either alphabet) is unpacked (a damaged stream gives an empty
/// text); anything that is not Base64 is taken as it is.
QByteArray UnpackKeyerText(const QByteArray& column);
/// The three chroma-key column texts of a key: its keyer settings, its opaque samples and its
/// garbage samples, each packed.
QByteArray ChromaKeyProfileColumnText(const ChromaKey& key);
QByteArray ChromaKeyOpaqueColumnText(const ChromaKey& key);
QByteArray ChromaKeyGarbageColumnText(const ChromaKey& key);
