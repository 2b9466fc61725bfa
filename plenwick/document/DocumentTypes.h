// The values and records that the back-end interface hands out and takes.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"
#include "platform/engine/IBitmap.h"
#include "plenwick/document/DetailsFields.h"
#include "plenwick/document/DetailsValues.h"
#include "plenwick/document/ObjectID.h"
#include "plenwick/document/Offer.h"
#include "shared/design/GraphicValue.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/CropScale.h"
#include "shared/imaging/ImageAdjustments.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>
#include <set>

class Archive;
class CDesigns;
class ChromaKey;
struct IStream;

using BitmapPtr = ComPtr<jvxImage::IBitmap>;
/// Named properties of a new job ("Empty", "DraftSize", "PrimaryIsFirst", "FileKey" ...).
using PropertyMap = QVariantMap;
/// An ordered set of texts (the tags of an object).
using TextSet = std::set<QString>;
using BackgroundKeyMap = std::map<QString, ObjectID>;

/// Kinds of job object an ObjectRef names.
enum ObjectKind : int
{
    ObjectKindNone = 0,
    ObjectKindFolder = 1,
    ObjectKindSubject = 2,
    ObjectKindMisc = 3,
    ObjectKindFamily = 4,
    ObjectKindImage = 6,
};

/// Image types: operations that take a type and get none use the individual images.
constexpr int IndividualImageType = -2;
constexpr int GroupImageType = -1;

/// A job object named by kind and id.
struct ObjectRef
{
    int kind = ObjectKindNone;
    ObjectID id;
    bool operator==(const ObjectRef& o) const { return kind == o.kind && id == o.id; }
};

/// The order of pose texts: a non-zero leading integer first, by that number; all others
/// after them, ignoring case. Poses equal under this order are one pose.
struct PoseOrderLess
{
    bool operator()(const QString& a, const QString& b) const;
};
using PoseSet = std::set<QString, PoseOrderLess>;

/// A field list with the values of one object.
struct Details
{
    DetailsFields fields;
    DetailsValues values;
};
/// Reads a Details record: schema (high byte 1, else Archive::BadSchema), the field list, then
/// the values; the errors of those records propagate.
void ReadDetails(Archive& ar, Details& details);
void WriteDetails(Archive& ar, const Details& details);

/// Match rows of one object: image rows counted, a primary met, a blank met.
struct MatchSummary
{
    int count = 0;
    bool primary = false;
    bool blanks = false;
};

/// The attributes of one subject in one family: its sort order text and whether it is the
/// family's responsible member (at most one per family).
struct FamilyMember
{
    QString sortOrder;
    bool responsible = false;
};

/// Head, feet and navel marks of an image; -1.0 when unset.
struct ImageMarks
{
    double head = -1.0;
    double feet = -1.0;
    double navel = -1.0;
};

/// The height-indicator settings: two codes (one character each) with their height texts.
struct HeightSettings
{
    QString code1;
    QString height1;
    QString code2;
    QString height2;
};

/// One image view of the job.
struct ImageView
{
    ObjectID id;
    QString code;
};
using ImageViewList = QList<ImageView>;

/// What the image import hands to the back end for one picture.
struct ImageImportItem
{
    BitmapPtr bitmap;
    QString name;
    BitmapPtr mask;
    QString sourcePath;
    ObjectID id; // normally empty: the back end makes one
    QString key; // normally empty: the back end makes one
};

struct SubjectRecord
{
    ObjectID id;
    QByteArray gid;
    int flag = 0;
    QString key;
    QString label;
    DetailsValues details;
    Details extraDetails;
    bool marked = false;
};

/// One folder. Its parent is a link, not a field.
struct FolderRecord
{
    ObjectID id;
    QByteArray gid; // empty until first needed, then GidToText(id)
    QString key;
    QString name;
    QString tags; // the tags joined by one tab each, in tag order
    DetailsValues details;
    Details extraDetails;
    int32_t excludeOnline = 0; // bits 0x01, 0x02, 0x04, 0x10 of the exclude-online options
};

/// One family set. The second text and the number are kept and stored; nothing changes them.
struct FamilySetRecord
{
    ObjectID id;
    QString key;
    QString name;
    QString extraText;
    int32_t extraValue = 0;
};

/// One family. Its set, home folder, further folders and members are links, not fields.
struct FamilyRecord
{
    ObjectID id;
    QByteArray gid; // empty until first needed, then GidToText(id)
    QString key;
    QString label;
    QString name;
    QString tags; // the tags joined by one tab each, in tag order
    DetailsValues details;
    Details extraDetails;
    uint8_t flag = 0; // kept from the job file and written back unchanged
};

/// The settings of an image's own mask picture.
struct ImageMaskSettings
{
    uint16_t autoLevel = 0;
    uint16_t black = 0;
    uint16_t white = 255;
    double cropX = 0.0;
    double cropY = 0.0;
    double scale = 1.0;
    double rotate = 0.0;
    double blur = 0.0;
    friend bool operator==(const ImageMaskSettings&, const ImageMaskSettings&) = default;
};

/// The record of one image: identity, picture and mask files, crops, marks, colour settings,
/// flags, details and the optional extra adjustments. A value type, copied whole.
struct ImageRecord
{
    /// Bits of `flags`.
    enum Flag : uint32_t
    {
        FlagEmpty = 1u << 0, // the image has no picture
        FlagOff = 1u << 1,   // turned off
        FlagTagged = 1u << 2,
        FlagDuplicate = 1u << 3,      // made by duplicating another image
        FlagPreferenceMask = 3u << 4, // preference 0 to 3
        FlagInLab = 1u << 8,
        FlagMaskOn = 1u << 9,
        FlagBackgroundOn = 1u << 10,
        FlagThumbnailAlpha = 1u << 11, // set by the database back end only
        FlagAdjustments = 1u << 13,    // the adjustment fields below are present
        FlagLinked = 1u << 15,         // the picture is the outside file named by `file`
    };
    using ViewCropScales = std::map<ObjectID, CropScale, ObjectIDLess>;

    ObjectID id;
    QByteArray gid;  // empty until first needed, then GidToText(id)
    int type = -2;   // -2 individual images, -1 group images
    int number = -1; // 1-based position among the images of its type
    QString key;
    QString file; // import name of a stored picture, or the path of a linked one
    QString maskFile;
    ImageMaskSettings mask;
    CropScale cropScale;
    ViewCropScales viewCropScales;
    std::optional<double> head;
    std::optional<double> feet;
    std::optional<double> navel;
    ColorCorrect colorCorrect;
    ChromaKey chromaKey;
    int rotation = 0; // fine rotation in tenths of a degree
    uint32_t flags = 0;
    QString groupText; // kept for group images only
    DetailsValues details;
    Details extraDetails;
    // The adjustments, meaningful only while FlagAdjustments is set.
    int32_t orientation = 0; // quarter turns
    uint8_t flipVertical = 0;
    uint8_t flipHorizontal = 0;
    QByteArray lutBlock;     // the archived lookup table (WriteLut), opaque here
    QByteArray sharpenBlock; // the archived sharpen values (SharpenValues::Write)

    /// The GID, derived from the id and stored when it is empty and the id is not.
    const QByteArray& GetGID();
    /// The adjustments when FlagAdjustments is set (the two blocks are read; a damaged block
    /// throws the Archive exceptions of its reader), else the defaults.
    ImageAdjustments GetAdjustments() const;
    /// Sets FlagAdjustments and stores orientation, flips, the lookup table and the sharpen
    /// values.
    void SetAdjustments(const ImageAdjustments& adjustments);
};

/// One row of the match table.
struct MatchRow
{
    ObjectID key;
    ObjectID imageId;
    int number = 0;
    int kind = 0; // 1 folder, 2 subject, 3 misc text, 4 family, 0 none
    ObjectID objectId;
    QString miscText;
    uint32_t flags = 0; // bit 0 locked, bit 15 primary
    QString poses;      // each pose followed by a tab
};
using MatchRowList = QList<MatchRow>;

/// The subjects collected for an export: all chosen subjects and those of them that have no
/// image, each in ObjectID order without repeats.
struct SubjectSelection
{
    ObjectIDList subjects;
    ObjectIDList withoutImages;
};

/// What an export covers, as an export engine hands it to the export loop: the folders and
/// subjects to include and to leave out (CollectExportSubjects turns them into subjects) and
/// the subjects collected from them.
struct ExportSelection
{
    /// `all`: the included folders start with the empty id, which stands for every subject of
    /// the job; otherwise every list is empty.
    explicit ExportSelection(bool all = false);

    ObjectIDList includedFolders;
    ObjectIDList includedSubjects;
    ObjectIDList excludedFolders;
    ObjectIDList excludedSubjects;
    SubjectSelection selection;
};

/// Resolves a chroma-key profile for an image (set on the back end by the images mode).
class ChromaKeyProfileSource
{
public:
    virtual ~ChromaKeyProfileSource() = default;
    virtual ChromaKey GetProfileChromaKey(const ObjectID& imageId) = 0;
};
