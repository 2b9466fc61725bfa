// The export engine: what the export wizard chose (CExport, CSchool) and the target interface
// that the export loop drives subject by subject (CExportTo).
#pragma once

#include "plenwick/document/DocumentTypes.h"
#include "plenwick/document/ObjectsSort.h"
#include "shared/imaging/ChromaKey.h"
#include "shared/imaging/CropScale.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <set>

class CTheDocument;

/// The selection a target hands to the loop: folders and subjects to include and leave out.
using SubjectFilter = ExportSelection;

class CExport
{
public:
    explicit CExport(CTheDocument* document) : m_document(document) {}
    virtual ~CExport();

    CTheDocument* GetDocument() const { return m_document; }

    void SetNameFields(const QString& lastNameKey, const QString& firstNameKey);
    void SetWholeNameField(const QString& wholeNameKey);
    void SetIdField(const QString& key) { m_idKey = key; }
    void ClearIdField() { m_idKey.clear(); }
    void SetSubjectFields(const QStringList& keys) { m_subjectFields = keys; }
    void SetFolderFields(const QStringList& keys) { m_folderFields = keys; }
    void SetFileFields(const QStringList& keys) { m_fileFields = keys; }
    void SetFolderFilter(const std::set<QString>& folders);
    void SetFolderName(const QString& name) { m_folderName = name; }

    /// -1 until set, 0 two fields (last and first name), 1 one field for the whole name.
    int GetNameMode() const { return m_nameMode; }
    const QString& GetLastNameKey() const { return m_lastNameKey; }
    const QString& GetFirstNameKey() const { return m_firstNameKey; }
    const QString& GetWholeNameKey() const { return m_wholeNameKey; }
    const QString& GetIdKey() const { return m_idKey; }
    const QStringList& GetSubjectFields() const { return m_subjectFields; }
    const QStringList& GetFolderFields() const { return m_folderFields; }
    const QStringList& GetFileFields() const { return m_fileFields; }
    const std::set<QString>& GetFolderFilter() const { return m_folderFilter; }
    bool IsFolderFilterSet() const { return m_folderFilterSet; }
    const QString& GetFolderName() const { return m_folderName; }

private:
    CTheDocument* m_document;
    int m_nameMode = -1;
    QString m_lastNameKey;
    QString m_firstNameKey;
    QString m_wholeNameKey;
    QString m_idKey;
    QStringList m_subjectFields;
    QStringList m_folderFields;
    QStringList m_fileFields;
    std::set<QString> m_folderFilter;
    bool m_folderFilterSet = false;
    QString m_folderName;
};

/// The engine of the main frame's export command: an export with the database title.
class CSchool : public CExport
{
public:
    using CExport::CExport;
    /// The engine as a CSchool; null for another engine.
    static CSchool* FromExport(CExport* engine) { return dynamic_cast<CSchool*>(engine); }

    const QString& GetTitle() const { return m_title; }
    void SetTitle(const QString& title) { m_title = title; }

private:
    QString m_title;
};

/// The object that writes an export's output, driven by the export loop.
class CExportTo
{
public:
    virtual ~CExportTo();
    /// Prepares the output; false ends the export before anything else is called.
    virtual bool Begin() { return true; }
    /// Called last when Begin succeeded; `ok` false when the export was aborted or failed.
    virtual void End(bool ok) { (void)ok; }
    /// The image view whose crop/scale applies (empty: each image's own).
    virtual QString GetImageView() = 0;
    virtual CItemsSort GetSort() { return CItemsSort(); }
    /// Every subject by default.
    virtual SubjectFilter GetSelection() { return SubjectFilter(true); }
    virtual bool ExportsAllImages() { return false; }
    virtual bool IncludesSubjectsWithoutImages() { return false; }
    /// The size every picture is cut to and resized to (after its crop/scale, without
    /// sharpening), so that the loop may decode a JPEG file at a reduced scale that still covers
    /// it; empty (the default) when the target needs its pictures whole.
    virtual QSize GetPictureSize() { return QSize(); }
    /// One image of one subject; the bitmaps are handed over (any may be null). False: no more
    /// images of this subject (after a call without bitmaps: end the export).
    virtual bool ExportSubject(const ObjectID& subject, BitmapPtr image, BitmapPtr mask, BitmapPtr background,
                               const CropScale& cropScale, const ChromaKey& chromaKey, int reserved) = 0;
    /// A target that finishes subjects later (a pool of threads) finishes those handed over so
    /// far, so that its messages come before the loop's next question.
    virtual void Flush() {}
};
