// Every event the job document fires, with its payload; views of every mode use these names.
#pragma once

#include "plenwick/document/ObjectID.h"
#include "shared/foundation/Event.h"

#include <QList>
#include <QString>

// Events without payload.
#define PW_DOCUMENT_EVENT(Name, Base)                                                                        \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    };

// ---- file and job
PW_DOCUMENT_EVENT(FileNewEvent, Event)
PW_DOCUMENT_EVENT(FileOpenEvent, Event)
PW_DOCUMENT_EVENT(FileSavingEvent, Event)
PW_DOCUMENT_EVENT(FileSavedEvent, Event)
PW_DOCUMENT_EVENT(FileSavingAsEvent, Event)
PW_DOCUMENT_EVENT(FileClosingEvent, Event)
PW_DOCUMENT_EVENT(FileCloseEvent, Event)
PW_DOCUMENT_EVENT(FileFreezeEvent, Event)
PW_DOCUMENT_EVENT(FileUnfreezeEvent, Event)
PW_DOCUMENT_EVENT(FileRefreshBeginEvent, Event)
PW_DOCUMENT_EVENT(FileRefreshEvent, Event)
PW_DOCUMENT_EVENT(FileRefreshEndEvent, Event)
PW_DOCUMENT_EVENT(PrimaryImageIsFirstChangeEvent, Event)
PW_DOCUMENT_EVENT(PropertiesChangeEvent, Event)
PW_DOCUMENT_EVENT(HeightSettingsChangeEvent, Event)
PW_DOCUMENT_EVENT(AspectRatiosChangeEvent, Event)

/// Asked before a refresh; a listener that sets `veto` stops it.
class FileOkToRefreshEvent : public Event
{
public:
    mutable bool veto = false;
};

/// The selected queue name (empty for a job file).
class QueuesSelectedEvent : public Event
{
public:
    explicit QueuesSelectedEvent(const QString& queueName = {}) : queue(queueName) {}
    QString queue;
};

/// The job's new template folder.
class TemplateFolderEvent : public Event
{
public:
    explicit TemplateFolderEvent(const QString& folderPath = {}) : folder(folderPath) {}
    QString folder;
};

// ---- details setup
PW_DOCUMENT_EVENT(DetailFieldsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailTagsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailFileFieldsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailFoldersFieldsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailItemsFieldsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailFamiliesFieldsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailImagesFieldsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailFoldersTagsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailItemsTagsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailFamiliesTagsChangedEvent, Event)
PW_DOCUMENT_EVENT(DetailImagesTagsChangedEvent, Event)

// ---- one object id
class ObjectIdEvent : public Event
{
public:
    explicit ObjectIdEvent(const ObjectID& objectId = {}) : id(objectId) {}
    ObjectID id;
};

#define PW_DOCUMENT_ID_EVENT(Name, Base)                                                                     \
    class Name : public Base                                                                                 \
    {                                                                                                        \
    public:                                                                                                  \
        using Base::Base;                                                                                    \
    };

// ---- subjects ("items"); ItemEvent is the general one, fired last
PW_DOCUMENT_EVENT(ItemEvent, Event)
PW_DOCUMENT_EVENT(ItemMultipleBeginEvent, Event)
PW_DOCUMENT_EVENT(ItemMultipleEndEvent, Event)
PW_DOCUMENT_ID_EVENT(AddItemEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(RemoveItemEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(ChangeItemEvent, ObjectIdEvent)

/// A subject and a folder (the folder may be empty: all folders of the subject).
class ItemFolderEvent : public Event
{
public:
    ItemFolderEvent(const ObjectID& subjectId = {}, const ObjectID& folderId = {})
        : subject(subjectId), folder(folderId)
    {
    }
    ObjectID subject;
    ObjectID folder;
};
PW_DOCUMENT_ID_EVENT(ItemAddFolderEvent, ItemFolderEvent)
PW_DOCUMENT_ID_EVENT(ItemRemoveFolderEvent, ItemFolderEvent)
PW_DOCUMENT_ID_EVENT(ItemRelationshipEvent, ItemFolderEvent)
PW_DOCUMENT_ID_EVENT(ItemAddRelationshipEvent, ItemFolderEvent)
PW_DOCUMENT_ID_EVENT(ItemSetRelationshipEvent, ItemFolderEvent)
PW_DOCUMENT_ID_EVENT(ItemRemoveRelationshipEvent, ItemFolderEvent)

// ---- folders; FolderEvent is the general one
PW_DOCUMENT_EVENT(FolderEvent, Event)
PW_DOCUMENT_EVENT(FolderMultipleBeginEvent, Event)
PW_DOCUMENT_EVENT(FolderMultipleEndEvent, Event)
PW_DOCUMENT_ID_EVENT(AddFolderEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(RemoveFolderEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(RenameFolderEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(ChangeFolderEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(FolderChangedEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(FolderTagsEvent, ObjectIdEvent)

/// An object moved from one parent (or set) to another: the object, old and new.
class ObjectMoveEvent : public Event
{
public:
    ObjectMoveEvent(const ObjectID& objectId = {}, const ObjectID& from = {}, const ObjectID& to = {})
        : id(objectId), oldParent(from), newParent(to)
    {
    }
    ObjectID id;
    ObjectID oldParent;
    ObjectID newParent;
};
PW_DOCUMENT_ID_EVENT(MoveFolderEvent, ObjectMoveEvent)

// ---- families and family sets; FamilyEvent is the general one
PW_DOCUMENT_EVENT(FamilyEvent, Event)
PW_DOCUMENT_EVENT(FamilyMultipleBeginEvent, Event)
PW_DOCUMENT_EVENT(FamilyMultipleEndEvent, Event)
PW_DOCUMENT_ID_EVENT(AddFamilyEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(RemoveFamilyEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(RenameFamilyEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(ChangeFamilyEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(FamilyTagsEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(FamilyItemsEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(AddFamilySetEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(RemoveFamilySetEvent, ObjectIdEvent)
PW_DOCUMENT_ID_EVENT(RenameFamilySetEvent, ObjectIdEvent)
/// Family, old set, new set.
PW_DOCUMENT_ID_EVENT(MoveFamilyEvent, ObjectMoveEvent)

/// A family and a folder.
class FamilyFolderEvent : public Event
{
public:
    FamilyFolderEvent(const ObjectID& familyId = {}, const ObjectID& folderId = {})
        : family(familyId), folder(folderId)
    {
    }
    ObjectID family;
    ObjectID folder;
};
PW_DOCUMENT_ID_EVENT(FamilyAddFolderEvent, FamilyFolderEvent)
PW_DOCUMENT_ID_EVENT(FamilyRemoveFolderEvent, FamilyFolderEvent)

// ---- images
/// Base of the image events: the image id, an int (its number, or -1) and a flag.
class ImageEvent : public Event
{
public:
    ImageEvent(const ObjectID& imageId = {}, int imageNumber = -1, bool imageFlag = false)
        : id(imageId), number(imageNumber), flag(imageFlag)
    {
    }
    ObjectID id;
    int number;
    bool flag;
};
/// The flag is the follow-images setting of the import.
PW_DOCUMENT_ID_EVENT(ImageAddedEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageChangedEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageStatusEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageReplacedEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageRemovingEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageRemovedEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageRetouchedEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageChromaKeyChangeEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageColorCorrectChangeEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageRotationChangeEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageMarksChangeEvent, ImageEvent)

/// An image event with the view whose crop and scale changed (empty: the image's own).
class ImageViewEvent : public ImageEvent
{
public:
    ImageViewEvent(const ObjectID& imageId = {}, int imageNumber = -1, bool imageFlag = false,
                   const ObjectID& viewId = {})
        : ImageEvent(imageId, imageNumber, imageFlag), view(viewId)
    {
    }
    ObjectID view;
};
PW_DOCUMENT_ID_EVENT(ImageCropScaleChangeEvent, ImageViewEvent)
PW_DOCUMENT_ID_EVENT(ImageViewChangeEvent, ImageViewEvent)

PW_DOCUMENT_EVENT(ImageViewsChangeEvent, Event)
/// The program-wide preview size of an image type changed.
PW_DOCUMENT_EVENT(ImageDraftSizeChanged, Event)
PW_DOCUMENT_EVENT(ImageImportStartEvent, Event)
PW_DOCUMENT_EVENT(ImageMultipleBeginEvent, Event)
PW_DOCUMENT_EVENT(ImageMultipleEndEvent, Event)
PW_DOCUMENT_EVENT(ImageSelectionChangeEvent, Event)
PW_DOCUMENT_EVENT(ImagesFocusEvent, Event)
PW_DOCUMENT_EVENT(ImageFilterEvent, Event)
PW_DOCUMENT_ID_EVENT(ImageClickEvent, ImageEvent)
PW_DOCUMENT_ID_EVENT(ImageDblClickEvent, ImageEvent)

/// The end of an import; `value` is true from the job file.
class ImageImportStopEvent : public Event
{
public:
    explicit ImageImportStopEvent(bool stopValue = true) : value(stopValue) {}
    bool value;
};

/// Starts an import; the flag is carried from the import panel.
class ImageImportGoEvent : public Event
{
public:
    explicit ImageImportGoEvent(bool goValue = false) : value(goValue) {}
    bool value;
};

/// An image's folder link changed: the image and the folder.
class ImageFolderEvent : public Event
{
public:
    ImageFolderEvent(const ObjectID& imageId = {}, const ObjectID& folderId = {})
        : image(imageId), folder(folderId)
    {
    }
    ObjectID image;
    ObjectID folder;
};

/// A folder's own image changed: the folder and the image.
class ImageForFolderEvent : public Event
{
public:
    ImageForFolderEvent(const ObjectID& folderId = {}, const ObjectID& imageId = {})
        : folder(folderId), image(imageId)
    {
    }
    ObjectID folder;
    ObjectID image;
};

/// Asks the views to select images: a flag (0 one id, 1 a list), the id, the list, a mode.
class ImageSelectEvent : public Event
{
public:
    ImageSelectEvent(int selectFlag = 0, const ObjectID& imageId = {}, const QList<ObjectID>& imageIds = {},
                     int selectMode = 2)
        : flag(selectFlag), id(imageId), ids(imageIds), mode(selectMode)
    {
    }
    int flag;
    ObjectID id;
    QList<ObjectID> ids;
    int mode;
};

/// Asks the views to select subjects; the fields of ImageSelectEvent (a class apart, so that
/// a listener of one never takes the other).
class ItemSelectEvent : public Event
{
public:
    ItemSelectEvent(int selectFlag = 0, const ObjectID& subjectId = {},
                    const QList<ObjectID>& subjectIds = {}, int selectMode = 2)
        : flag(selectFlag), id(subjectId), ids(subjectIds), mode(selectMode)
    {
    }
    int flag;
    ObjectID id;
    QList<ObjectID> ids;
    int mode;
};

/// Asks the views to select families; the fields of ItemSelectEvent.
class FamilySelectEvent : public Event
{
public:
    FamilySelectEvent(int selectFlag = 0, const ObjectID& familyId = {},
                      const QList<ObjectID>& familyIds = {}, int selectMode = 2)
        : flag(selectFlag), id(familyId), ids(familyIds), mode(selectMode)
    {
    }
    int flag;
    ObjectID id;
    QList<ObjectID> ids;
    int mode;
};

/// Asks the views to select folders; the fields of ItemSelectEvent.
class FolderSelectEvent : public Event
{
public:
    FolderSelectEvent(int selectFlag = 0, const ObjectID& folderId = {},
                      const QList<ObjectID>& folderIds = {}, int selectMode = 2)
        : flag(selectFlag), id(folderId), ids(folderIds), mode(selectMode)
    {
    }
    int flag;
    ObjectID id;
    QList<ObjectID> ids;
    int mode;
};

// ---- matches
/// Base of the match-row events: the row key.
class MatchEvent : public Event
{
public:
    explicit MatchEvent(const ObjectID& rowKey = {}) : key(rowKey) {}
    ObjectID key;
};
/// The new row and the row it was inserted before (empty when added at the end).
class MatchAddedEvent : public MatchEvent
{
public:
    MatchAddedEvent(const ObjectID& rowKey = {}, const ObjectID& beforeKey = {})
        : MatchEvent(rowKey), before(beforeKey)
    {
    }
    ObjectID before;
};
PW_DOCUMENT_ID_EVENT(MatchChangedEvent, MatchEvent)
PW_DOCUMENT_ID_EVENT(MatchRemovedEvent, MatchEvent)
PW_DOCUMENT_ID_EVENT(MatchedWithEvent, MatchEvent)
PW_DOCUMENT_ID_EVENT(UnmatchingWithEvent, MatchEvent)
PW_DOCUMENT_EVENT(MatchMovingEvent, Event)
PW_DOCUMENT_EVENT(MatchMovedEvent, Event)
PW_DOCUMENT_EVENT(MatchMultipleBeginEvent, Event)
PW_DOCUMENT_EVENT(MatchMultipleEndEvent, Event)
PW_DOCUMENT_EVENT(MatchTableLockEvent, Event)

/// The image number that was added.
class MatchImageAddedEvent : public Event
{
public:
    explicit MatchImageAddedEvent(int imageNumber = 0) : number(imageNumber) {}
    int number;
};

#undef PW_DOCUMENT_EVENT
#undef PW_DOCUMENT_ID_EVENT
