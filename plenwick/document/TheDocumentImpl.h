// CTheDocumentImpl: the abstract back end of the job document, its operations from the table.
#pragma once

#include "plenwick/document/AspectRatios.h"
#include "plenwick/document/DetailsSetup.h"
#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/FileStamp.h"
#include "plenwick/document/TheDocumentOperations.h"
#include "shared/design/GraphicsCache.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/ColorCorrect.h"
#include "shared/imaging/CropScale.h"

#include <QObject>
#include <QSize>

class CTheDocument;
class Event;
class ImageAdjustments;
class QWidget;

/// The back end of a job: the job-file back end and the database back end implement it.
/// Operations that only a back end can answer are pure; the others answer as this base does
/// (false, nothing, an empty text, -1) unless a back end overrides them. Main thread only.
class CTheDocumentImpl : public QObject
{
    Q_OBJECT

public:
    /// `owner` is the facade that fires this back end's events; it is not owned (may be null).
    explicit CTheDocumentImpl(CTheDocument* owner);
    ~CTheDocumentImpl() override;

    CTheDocument* GetOwner() const { return m_owner; }
    int GetFreezeCount() const { return m_freezeCount; }

    /// The job's own info-source answer (source "" or "*", "file", or none; Part of the info
    /// sources): date and time, file names, then the job's detail fields, then graphics.
    bool GetInfoValue(const QString* source, const QString& name, int flags, VARIANT& result, int mode);
    /// The field lookup in one object's details: roles, names, display texts, graphics.
    bool GetDetailInfoValue(const QString& name, int flags, const DetailsFields& fields,
                            const DetailsValues& values, VARIANT& result, int mode);
    /// The profile's chroma key for an image when a profile source is set, else the default.
    ChromaKey GetProfileChromaKey(const ObjectID& imageId) const;

signals:
    void fileClosing();
    void fileClosed();
    void icmChanged();

public:
    /// FindGraphicFile of the name, else of the name with ".JPG", ".JPEG", ".PNG" or ".TIF"
    /// (each also in lower case) in this order; empty when none is found.
    QString FindGraphicFileWithExtensions(const QString& name) const;

    // ---- The operations of a job, in slot order, from the table TheDocumentOperations.def:
    // pure where every back end answers, else answered here (TheDocumentImpl*.cpp).
#define PW_DOC_OP(topic, kind, result, name, params, args, qualifier)                                        \
    PW_DOC_IF_PURE(kind, virtual result name params qualifier = 0;)                                          \
    PW_DOC_IF_BASE(kind, virtual result name params qualifier;)
#include "plenwick/document/TheDocumentOperations.def"

protected:
    /// Fires through the owning document; nothing when there is none.
    void FireEvent(const Event& event);
    /// A change of the families: `specific` first, then FamilyEvent.
    void FireFamilyChange(const Event& specific);
    /// A change of the folders: `specific` first, then FolderEvent.
    void FireFolderChange(const Event& specific);
    /// A change of a family's folders: `specific`, then FamilyEvent, then FolderEvent.
    void FireFamilyFolderChange(const Event& specific);
    /// Takes over what the details-fields dialog changed in the job's setup: each field list
    /// (file, folders, subjects, families, images), then each tag set (folders, subjects,
    /// families, images) of `edited` that differs from GetDetailsSetup goes through its slot
    /// (SetFileFields ... SetImageTagSet) and fires its event; then DetailFieldsChangedEvent and
    /// DetailTagsChangedEvent when a list or a set changed. A slot that throws ends it: what was
    /// taken over before stays, with its events. True when anything changed.
    bool TakeOverDetailsSetup(const DetailsSetup& edited);

private:
    CTheDocument* m_owner = nullptr;
    int m_freezeCount = 0;
    // Graphics loaded straight from files by GetGraphic, one cache per quality.
    GraphicsCache m_fileGraphicsScreen{16};
    GraphicsCache m_fileGraphicsFull{16};
    ChromaKeyProfileSource* m_chromaKeyProfileSource = nullptr;
};

/// Freezes a back end for a scope: Freeze on entry, Unfreeze on every exit.
class FreezeGuard
{
public:
    explicit FreezeGuard(CTheDocumentImpl& backEnd, int number = 0) : m_backEnd(backEnd), m_number(number)
    {
        m_backEnd.Freeze(m_number);
    }
    ~FreezeGuard() { m_backEnd.Unfreeze(m_number); }
    FreezeGuard(const FreezeGuard&) = delete;
    FreezeGuard& operator=(const FreezeGuard&) = delete;

private:
    CTheDocumentImpl& m_backEnd;
    int m_number;
};
