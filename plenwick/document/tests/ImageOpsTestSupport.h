// An in-memory back end for the tests of the document's image and details operations, a
// scripted user-interface seam and an event recorder.
#pragma once

#include "TestDocumentImpl.h"
#include "platform/engine/Bitmap.h"
#include "platform/engine/Engine.h"
#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/UiServices.h"
#include "shared/testsupport/EventRecorder.h"
#include "shared/testsupport/TestBitmaps.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <QStringList>

#include <deque>
#include <map>
#include <string>
#include <vector>

/// Individual images in number order, with chroma keys, match rows, poses, links and bitmaps;
/// subjects with detail values. Every change is written into `log`.
class ImageOpsBackEnd : public TestDocumentImpl
{
public:
    // One row of the match table. It has an id of its own, apart from the image's, and `object`
    // holds a folder, subject, family or text depending on `kind`.
    struct Row
    {
        ObjectID image;
        int kind = 0; // 0 unmatched, 1 folder, 2 subject, 4 family, 3 text
        ObjectID object;
        bool primary = false;
    };

    using TestDocumentImpl::TestDocumentImpl;

    // ---- images
    bool HasIndexedImages(int) const override { return indexed; }
    // Type -2 stands for the individual images, which are the only ones counted here.
    int GetImageCount(int type) const override { return type == -2 ? int(images.size()) : 0; }
    ObjectIDList GetImages(int type) const override { return type == -2 ? images : groupImages; }
    // Looks in both lists, so a group image exists although it has no valid number.
    bool ImageExists(const ObjectID& id) const override
    {
        return images.contains(id) || groupImages.contains(id);
    }
    // Numbers run from 1 to the size of the list, whereas positions start at 0. With five images,
    // 5 is valid and 0 and 6 are not.
    bool IsValidImageNumber(int number, int type) const override
    {
        return type == -2 && number >= 1 && number <= images.size();
    }
    // Number 1 is the image at position 0; a number out of range gives an empty id.
    ObjectID GetImageByNumber(int number, int type) const override
    {
        return IsValidImageNumber(number, type) ? images.at(number - 1) : ObjectID();
    }
    // Only records the request and makes up an id: "new1", then "new2" and so on. `images` does
    // not grow, so the number of images stays what the test set, however many imports it runs.
    ObjectID AddImage(int type, int position, const ImageImportItem& item, int,
                      const ImageAdjustments&) override
    {
        log.push_back("add " + std::to_string(type) + " " + std::to_string(position) + " " +
                      item.name.toStdString());
        lastItem = item;
        return ObjectID(QStringLiteral("new%1").arg(++made));
    }
    // Writes the log line before checking the position, so a test can see a request that failed.
    // Position 7 in a list of five is logged and returns an empty id; position 2 returns the id
    // already there, since a replaced image keeps its id.
    ObjectID ReplaceImage(int type, int position, const ImageImportItem& item, int,
                          const ImageAdjustments&) override
    {
        log.push_back("replace " + std::to_string(type) + " " + std::to_string(position));
        lastItem = item;
        if (position < 0 || position >= images.size())
            return {};
        return images.at(position);
    }
    // The id is built from the number, so number 3 gives "idx3" and a test can tell which place
    // was filled.
    ObjectID PutIndexedImage(int type, int number, const ImageImportItem& item, int,
                             const ImageAdjustments&) override
    {
        log.push_back("put " + std::to_string(type) + " " + std::to_string(number));
        lastItem = item;
        return ObjectID(QStringLiteral("idx%1").arg(number));
    }
    // Writes one line per call, with the ids in the order given, so tests can tell one call for
    // many images from many calls. The image lists and rows are left alone.
    void DeleteImages(const ObjectIDList& ids) override
    {
        std::string line = "delete";
        for (const ObjectID& id : ids)
            line += " " + id.Text().toStdString();
        log.push_back(line);
    }
    // Adds a second name to the one the test set, so that code taking the wrong entry, or joining
    // them, is noticed. An image without a name gives an empty list.
    QStringList GetImageNames(const ObjectID& id, bool) const override
    {
        return names.contains(id) ? QStringList{names.value(id), QStringLiteral("second")} : QStringList();
    }
    // Compares the whole name, case included, and returns the matches in the order of `images`.
    ObjectIDList FindImageByFilename(const QString& name, int) const override
    {
        ObjectIDList found;
        for (const ObjectID& id : images)
            if (names.value(id) == name)
                found.append(id);
        return found;
    }
    void SetImageOrientation(const ObjectID& id, int quarterTurns) override
    {
        log.push_back("orientation " + id.Text().toStdString() + " " + std::to_string(quarterTurns));
    }
    ChromaKey GetImageChromaKey(const ObjectID& id) const override { return keys.value(id); }
    // Counts every call, even one that stores the key already there, so a test can check that
    // needless writes are avoided.
    void SetImageChromaKey(const ObjectID& id, const ChromaKey& key) override
    {
        ++keySets;
        keys[id] = key;
    }
    DetailsValues GetImageDetails(const ObjectID& id) const override { return imageValues.value(id); }
    bool IsImageBackgroundOn(const ObjectID& id) const override { return backgroundOn.contains(id); }
    ObjectID GetImageBackground(const ObjectID& id) const override { return backgrounds.value(id); }
    // The bitmap is the same for every id; the id and kind can only be checked through the log.
    // LoadBackgroundBitmap logs a different text, so the two calls can be told apart.
    BitmapPtr GetBackgroundBitmap(const ObjectID& id, int kind) override
    {
        log.push_back("background " + id.Text().toStdString() + " " + std::to_string(kind));
        return backgroundBitmap;
    }
    BitmapPtr LoadBackgroundBitmap(const ObjectID& id) override
    {
        log.push_back("load background " + id.Text().toStdString());
        return backgroundBitmap;
    }

    // ---- linked files and bitmaps
    bool IsImageLinked(const ObjectID& id) const override { return linkedPaths.contains(id); }
    // The same map decides whether an image is linked: having an entry makes it so, even if its
    // path is empty.
    QString GetImageFilePath(const ObjectID& id) const override { return linkedPaths.value(id); }
    QString GetImageFilename(const ObjectID& id) const override { return names.value(id); }
    BitmapPtr GetCorrectedImageBitmap(const ObjectID& id) override { return bitmaps.value(id); }
    // Keeps the new bitmap in `replaced` and leaves `bitmaps` as it was. GetCorrectedImageBitmap
    // therefore goes on returning the bitmap the test put in, and both can be compared.
    bool ReplaceImageBitmap(const ObjectID& id, const BitmapPtr& bitmap) override
    {
        log.push_back("replace bitmap " + id.Text().toStdString());
        replaced[id] = bitmap;
        return true;
    }
    void MarkImageRetouched(const ObjectID& id) override
    {
        log.push_back("retouched " + id.Text().toStdString());
    }

    // ---- poses and matches
    PoseSet GetImagePoses(const ObjectID& id) const override
    {
        return poses.count(id) ? poses.at(id) : PoseSet();
    }
    // Searches all rows for the image, as the map is keyed by row id. An image without a row gives
    // an empty id, which IsImageInMatchTable reads as not being in the table.
    ObjectID RowOf(const ObjectID& image) const
    {
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            if (it.value().image == image)
                return it.key();
        return {};
    }
    bool IsImageInMatchTable(const ObjectID& id) const override { return !RowOf(id).IsEmpty(); }
    ObjectID GetImageMatchRow(const ObjectID& id) const override { return RowOf(id); }
    // An unknown row id yields a default Row with kind 0, so it counts as unmatched.
    bool IsMatched(const ObjectID& row) const override { return rows.value(row).kind != 0; }
    bool IsMatchedToSubject(const ObjectID& row) const override { return rows.value(row).kind == 2; }
    bool IsMatchedToFamily(const ObjectID& row) const override { return rows.value(row).kind == 4; }
    bool IsMatchedToFolder(const ObjectID& row) const override { return rows.value(row).kind == 1; }
    bool IsMatchPrimary(const ObjectID& row) const override { return rows.value(row).primary; }
    // The kind is checked first because `object` is shared by all kinds; a family's id must not be
    // returned as a subject.
    ObjectID GetMatchedSubject(const ObjectID& row) const override
    {
        return IsMatchedToSubject(row) ? rows.value(row).object : ObjectID();
    }
    ObjectID GetMatchedFamily(const ObjectID& row) const override
    {
        return IsMatchedToFamily(row) ? rows.value(row).object : ObjectID();
    }
    // Goes through `rowOrder` and not through the map, which is sorted by row id. Callers thus get
    // the rows in the order they were added, and the purge test relies on this for its "last row".
    ObjectIDList RowsOf(int kind, const ObjectID& object) const
    {
        ObjectIDList list;
        for (const ObjectID& key : rowOrder)
            if (rows.value(key).kind == kind && rows.value(key).object == object)
                list.append(key);
        return list;
    }
    ObjectIDList GetSubjectMatches(const ObjectID& subject) const override { return RowsOf(2, subject); }
    ObjectIDList GetFamilyMatches(const ObjectID& family) const override { return RowsOf(4, family); }
    // The row stays in the table as unmatched, so RowsOf no longer lists it while
    // IsImageInMatchTable still answers true for its image.
    void Unmatch(const ObjectID& row) override
    {
        log.push_back("unmatch " + row.Text().toStdString());
        rows[row].kind = 0;
        rows[row].object = ObjectID();
    }
    /// Adds an image with a row matched to `kind`/`object`.
    void AddMatched(const QString& image, int kind, const QString& object, bool primary = false)
    {
        images.append(ObjectID(image));
        const ObjectID row(QStringLiteral("r-") + image);
        rows[row] = Row{ObjectID(image), kind, ObjectID(object), primary};
        rowOrder.append(row);
    }

    // ---- subjects, details and lookups
    Variant GetSubjectDetail(const ObjectID& subject, const QString& key) const override
    {
        const DetailsValues v = subjectValues.value(subject);
        return v.HasValue(key) ? Variant(v.GetValue(key)) : Variant();
    }
    DetailsValues GetSubjectDetails(const ObjectID& subject) const override
    {
        return subjectValues.value(subject);
    }
    bool SubjectExists(const ObjectID& subject) const override { return subjectValues.contains(subject); }
    // The check for the scripted failure comes before anything is stored, so a failed call leaves
    // neither a value nor an entry in `setOrder`. For a subject not yet known, the first
    // successful call creates its entry, after which SubjectExists answers true.
    void SetSubjectDetail(const ObjectID& subject, const QString& key, const VARIANT& value) override
    {
        if (failOnSet == subject)
            throw CMyException(E_FAIL, QStringLiteral("store failed"));
        subjectValues[subject].SetValue(key, value);
        setOrder.append(subject);
    }
    const DetailsSetup& GetDetailsSetup() const override { return m_detailsSetup; }
    // The log line shows whether a parent window was passed on.
    bool EditDetailsSetup(QWidget* parent) override
    {
        log.push_back(parent ? "edit fields with parent" : "edit fields");
        return true;
    }
    // One flag answers for both the lookup and the previews, so tests switch them together.
    bool CanLookupImage() const override { return canLookup; }
    bool LookupImage(QWidget*) override
    {
        log.push_back("lookup");
        return true;
    }
    bool CanEditImagePreviews() const override { return canLookup; }
    bool EditImagePreviews(int type) override
    {
        log.push_back("previews " + std::to_string(type));
        return true;
    }

    bool indexed = false;
    int made = 0;
    ImageImportItem lastItem;
    ObjectIDList images;
    ObjectIDList groupImages;
    // The maps are keyed by text and an ObjectID converts to it, so tests can write names["1"] and
    // the overrides can look up by id.
    QMap<QString, QString> names;
    QMap<QString, ChromaKey> keys;
    int keySets = 0;
    QMap<QString, DetailsValues> imageValues;
    QSet<QString> backgroundOn;
    QMap<QString, ObjectID> backgrounds;
    BitmapPtr backgroundBitmap;
    QMap<QString, QString> linkedPaths;
    QMap<QString, BitmapPtr> bitmaps;
    QMap<QString, BitmapPtr> replaced;
    std::map<QString, PoseSet> poses;
    // Keyed by row id, not by image id. A row added by hand must also go into `rowOrder`, or
    // RowsOf will not find it.
    QMap<QString, Row> rows;
    ObjectIDList rowOrder;
    QMap<QString, DetailsValues> subjectValues;
    // Gets one entry per stored value, so a subject appears twice if two of its details are set.
    ObjectIDList setOrder;
    // The subject whose SetSubjectDetail call throws, for tests of what happens when storing fails
    // partway.
    ObjectID failOnSet;
    bool canLookup = false;
    // One line per logged call, in call order, so tests can compare the order of steps as well as
    // the calls. Chroma keys and subject details are not written here; `keySets` and `setOrder`
    // track them.
    std::vector<std::string> log;
};

/// Message boxes and the purge dialog answered from scripts; an unscripted call fails the test.
class ScriptedAnswers : public UiServices
{
public:
    // Installs itself for as long as the object lives, and the destructor puts the former services
    // back. Scripts must therefore end in the reverse order of their creation, which local
    // variables ensure.
    ScriptedAnswers() { m_previous = SetUiServices(this); }
    ~ScriptedAnswers() override { SetUiServices(m_previous); }

    // Records the text and style before looking for an answer, so an unexpected box is kept too.
    // Such a box is answered with IDCANCEL, so that the test runs on and reports its other checks
    // instead of waiting for a user.
    int MessageBox(const QString& text, const QString&, unsigned style) override
    {
        messages << text;
        styles.push_back(style);
        if (answers.empty())
        {
            ADD_FAILURE() << "unexpected message box: " << text.toStdString();
            return IDCANCEL;
        }
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool ChooseImagesPurge(int& criterion) override
    {
        // Counted before the cancel check, so a cancelled dialog also shows up. On cancel
        // `criterion` is left untouched.
        ++purgeDialogs;
        if (purgeCriterion < 0)
            return false;
        criterion = purgeCriterion;
        return true;
    }

    // Used up from the front, one per message box; the purge dialog takes its answer from
    // `purgeCriterion` instead.
    std::deque<int> answers;
    QStringList messages;
    std::vector<unsigned> styles;
    int purgeCriterion = -1; // -1 cancels the dialog
    int purgeDialogs = 0;

private:
    UiServices* m_previous = nullptr;
};

/// Records the class names of the events the document fires, and keeps the image selections.
class EventLog : public testsupport::BasicEventRecorder<CTheDocumentUser>
{
public:
    using BasicEventRecorder::BasicEventRecorder;
    // Copies each selection event, so its contents can be checked after the call that fired it.
    // The event then goes on to the base recorder, so selections appear among the names too.
    int OnEvent(EventSource* source, const Event* event) override
    {
        if (auto* select = dynamic_cast<const ImageSelectEvent*>(event))
            selects.push_back(*select);
        return BasicEventRecorder::OnEvent(source, event);
    }
    std::vector<ImageSelectEvent> selects;
};

/// A document whose back end is an ImageOpsBackEnd.
class ImageOpsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The back end must be registered before the document is made for this kind, since the
        // factory given here is what supplies the ImageOpsBackEnd.
        CTheDocument::RegisterBackEnd(BackEndJobFile, typeid(ImageOpsBackEnd),
                                      [](CTheDocument* d) { return std::make_shared<ImageOpsBackEnd>(d); });
        m_document = std::make_unique<CTheDocument>(BackEndJobFile);
        m_events = std::make_unique<EventLog>(m_document.get());
    }
    void TearDown() override
    {
        // The recorder was given a plain pointer to the document, so it has to go first. The
        // registration goes last, so that the next test starts without this back end.
        m_events.reset();
        m_document.reset();
        CTheDocument::UnregisterBackEnds();
    }
    // The cast holds only because SetUp registered ImageOpsBackEnd for this kind of document. The
    // reference is valid until TearDown releases the document.
    ImageOpsBackEnd& BackEnd() { return static_cast<ImageOpsBackEnd&>(*m_document->GetBackEnd()); }
    CTheDocument& Document() { return *m_document; }
    EventLog& Events() { return *m_events; }

    std::unique_ptr<CTheDocument> m_document;
    std::unique_ptr<EventLog> m_events;
};
