// An in-memory job for the info-source, text and sort tests (and the sort benchmark):
// subjects, folders, families, family sets and images kept in maps, answering through the
// back-end interface as a job would.
#pragma once

#include "TestDocumentImpl.h"

#include <QMap>

// Answers the job interface from public maps that a test fills directly, keyed by the text of an
// id. Lookups go through Of or QMap::value, so an unknown id reads as a blank entry instead of
// failing. The setters use the map's operator[], so writing to an unknown id creates its entry,
// and the matching Exists call then answers true. The counters and graphicsAsked record some of
// the calls, so that a test can check what was asked and how often.
class InfoTestJob : public TestDocumentImpl
{
public:
    struct Subject
    {
        QString key, label, nameKey, height;
        // A subject has one family at most; GetSubjectFamiliesInSet reports it for whichever set
        // is asked.
        ObjectID folder, family, primary;
        DetailsValues values;
    };
    struct Folder
    {
        QString name, key;
        ObjectID parent, primary;
        DetailsValues values;
    };
    struct Family
    {
        QString name, key, label;
        ObjectID set, folder, primary;
        DetailsValues values;
    };
    struct Image
    {
        int number = 0;
        // The two names are filled separately and neither is derived from the other: GetImageNames
        // picks the tag without the extension and nameWithExtension with it.
        QString tag, nameWithExtension, filename;
        PoseSet poses;
        ColorCorrect correction;
        ObjectID folder;
        DetailsValues values;
        Details extras;
    };

    explicit InfoTestJob(CTheDocument* owner) : TestDocumentImpl(owner) {}

    /// The entry of an id without copying it; an empty entry for an unknown id.
    template <class T> static const T& Of(const QMap<QString, T>& map, const ObjectID& id)
    {
        // Static, so that the returned reference outlives the call; there is one such blank per
        // entry type. A reference to a found entry points into the map instead, and must not be
        // kept across changes to that map.
        static const T empty{};
        const auto it = map.constFind(id.Text());
        return it == map.constEnd() ? empty : *it;
    }

    // ---- how the tests fill the job
    static DetailsField Field(const QString& key, const QString& name, int32_t type = DetailFieldText,
                              int32_t special = DetailSpecialNone)
    {
        DetailsField f;
        f.key = key;
        f.name = name;
        f.type = type;
        f.specialCode = special;
        return f;
    }
    static void Set(DetailsValues& values, const QString& key, const Variant& value)
    {
        values.SetValue(key, value);
    }
    static Variant Text(const QString& text) { return Variant(text.toStdU16String()); }

    // The key must be the same text that the id gives from Text(), or Of will not find the entry.
    // Having the key is enough for an entry to exist, even when its values are blank.
    QMap<QString, Subject> subjects;
    QMap<QString, Folder> folders;
    QMap<QString, Family> families;
    QMap<QString, QString> familySets;
    QMap<QString, Image> images;
    // GetImageCount answers this for type -2 and 0 for other types; it is independent of the size
    // of the images map.
    int individualImages = 0;
    QString fileKey;
    // Keys passed to GetGraphic, in the order of the calls and with repeats kept.
    QStringList graphicsAsked;
    DetailsValues fileValues;
    // Mutable because const getters count here. It counts GetSubjectDetails, which hands out the
    // whole set of values, and not the reads of a single value through GetSubjectDetail.
    mutable int subjectDetailReads = 0;
    mutable int homeFolderReads = 0;

    // ---- job
    QString GetFileKey() const override { return fileKey; }
    DetailsValues GetFileDetails() const override { return fileValues; }

    // ---- subjects
    bool SubjectExists(const ObjectID& id) const override { return subjects.contains(id); }
    ObjectID GetSubjectHomeFolder(const ObjectID& id) const override
    {
        // Counted before the lookup, so a question about an unknown subject counts too.
        ++homeFolderReads;
        return Of(subjects, id).folder;
    }
    ObjectIDList GetSubjectFamiliesInSet(const ObjectID& id, const ObjectID&) const override
    {
        // The set argument is ignored, so the answer is a list of one family or, for a subject
        // without one, an empty list rather than a list holding an empty id.
        const ObjectID family = Of(subjects, id).family;
        return family.IsEmpty() ? ObjectIDList() : ObjectIDList{family};
    }
    DetailsValues GetSubjectDetails(const ObjectID& id) const override
    {
        ++subjectDetailReads;
        return Of(subjects, id).values;
    }
    Variant GetSubjectDetail(const ObjectID& id, const QString& key) const override
    {
        // An absent key and an unknown subject give the same default Variant, so a caller can't
        // tell them apart here; SubjectExists can.
        const DetailsValues& values = Of(subjects, id).values;
        return values.HasValue(key) ? Variant(values.GetValue(key)) : Variant();
    }
    void SetSubjectDetail(const ObjectID& id, const QString& key, const VARIANT& value) override
    {
        // The map's operator[] inserts a blank subject for an unknown id, so a write to "x" makes
        // SubjectExists("x") true with this one detail set.
        subjects[id].values.SetValue(key, value);
    }
    bool SetSubjectHeight(const ObjectID& id, const QString& height) override
    {
        // Creates the subject when it is missing, as SetSubjectDetail does, so this setter has no
        // failing case and answers true.
        subjects[id].height = height;
        return true;
    }
    QString GetSubjectHeight(const ObjectID& id) const override
    {
        const QString& height = Of(subjects, id).height;
        // An empty height counts as not set and leaves the answer to the base class. An unknown id
        // takes the same way, and so does a height that was set to an empty text.
        return height.isEmpty() ? TestDocumentImpl::GetSubjectHeight(id) : height;
    }
    QString GetSubjectKey(const ObjectID& id) const override { return Of(subjects, id).key; }
    QString GetSubjectLabel(const ObjectID& id) const override { return Of(subjects, id).label; }
    QString GetSubjectNameKey(const ObjectID& id) override { return Of(subjects, id).nameKey; }
    ObjectID GetSubjectPrimaryImage(const ObjectID& id) const override { return Of(subjects, id).primary; }

    // ---- folders
    bool FolderExists(const ObjectID& id) const override { return folders.contains(id); }
    DetailsValues GetFolderDetails(const ObjectID& id) const override { return Of(folders, id).values; }
    Variant GetFolderDetail(const ObjectID& id, const QString& key) const override
    {
        const DetailsValues& values = Of(folders, id).values;
        return values.HasValue(key) ? Variant(values.GetValue(key)) : Variant();
    }
    void SetFolderDetail(const ObjectID& id, const QString& key, const VARIANT& value) override
    {
        folders[id].values.SetValue(key, value);
    }
    QString GetFolderName(const ObjectID& id) const override { return Of(folders, id).name; }
    QString GetFolderKey(const ObjectID& id) const override { return Of(folders, id).key; }
    ObjectID GetParentFolder(const ObjectID& id) const override { return Of(folders, id).parent; }
    ObjectID GetFolderPrimaryImage(const ObjectID& id) const override { return Of(folders, id).primary; }

    // ---- families
    bool FamilyExists(const ObjectID& id) const override { return families.contains(id); }
    DetailsValues GetFamilyDetails(const ObjectID& id) const override { return Of(families, id).values; }
    Variant GetFamilyDetail(const ObjectID& id, const QString& key) const override
    {
        const DetailsValues& values = Of(families, id).values;
        return values.HasValue(key) ? Variant(values.GetValue(key)) : Variant();
    }
    void SetFamilyDetail(const ObjectID& id, const QString& key, const VARIANT& value) override
    {
        // Creates a missing family with blank name, set and folder, so the other family getters
        // then answer with empty values for it.
        families[id].values.SetValue(key, value);
    }
    QString GetFamilyName(const ObjectID& id) const override { return Of(families, id).name; }
    QString GetFamilyKey(const ObjectID& id) const override { return Of(families, id).key; }
    QString GetFamilyLabel(const ObjectID& id) const override { return Of(families, id).label; }
    ObjectID GetFamilyFolder(const ObjectID& id) const override { return Of(families, id).folder; }
    ObjectID GetFamilyFamilySet(const ObjectID& id) const override { return Of(families, id).set; }
    // The sets hold a name alone, so the map stores plain texts; value() gives an empty text for
    // an unknown set.
    QString GetFamilySetName(const ObjectID& id) const override { return familySets.value(id); }
    ObjectID GetFamilyPrimaryImage(const ObjectID& id) const override { return Of(families, id).primary; }

    GraphicValue GetGraphic(const QString& key, int) override
    {
        // The call is recorded and a default GraphicValue returned whatever the key, so code under
        // test takes its path for that value while the test reads which keys were wanted.
        graphicsAsked.append(key);
        return GraphicValue();
    }

    // ---- images
    bool ImageExists(const ObjectID& id) const override { return images.contains(id); }
    int GetImageCount(int type) const override { return type == -2 ? individualImages : 0; }
    ObjectID GetImageFolder(const ObjectID& id) const override { return Of(images, id).folder; }
    DetailsValues GetImageDetails(const ObjectID& id) const override { return Of(images, id).values; }
    Details GetImageExtras(const ObjectID& id) const override { return Of(images, id).extras; }
    int GetImageNumber(const ObjectID& id) const override { return Of(images, id).number; }
    QStringList GetImageNames(const ObjectID& id, bool withExtension) const override
    {
        const Image& image = Of(images, id);
        // The list holds exactly one name. For an unknown image that is one empty text, not an
        // empty list.
        return {withExtension ? image.nameWithExtension : image.tag};
    }
    QString GetImageFilename(const ObjectID& id) const override { return Of(images, id).filename; }
    PoseSet GetImagePoses(const ObjectID& id) const override { return Of(images, id).poses; }
    ColorCorrect GetImageColorCorrection(const ObjectID& id) const override
    {
        return Of(images, id).correction;
    }
};
