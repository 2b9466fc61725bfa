// CExternalImageEdit: one run of the external image editor over a set of named picture files.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IBitmap.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <memory>

class QTemporaryDir;

using BitmapPtr = ComPtr<jvxImage::IBitmap>;

/// The caller adds pictures under names of its own, either existing files (edited in place,
/// never deleted) or bitmaps that the edit set writes to temporary TIFF files of its own, runs
/// the editor once on all of them and then asks name by name for the changed pictures.
/// The editor is the program the user chose (ImageEditorProgram); it is started with the files as separate
/// arguments, never through a shell. Temporary files live in a private folder (mode 0700) made
/// for the edit set, are created exclusively with mode 0600 under names that do not depend on
/// the caller's names, and are deleted with the folder when the edit set ends.
class CExternalImageEdit
{
public:
    /// An edit set for the program the user chose (ImageEditorProgram).
    CExternalImageEdit();
    /// An edit set for `program` (a path the user configured).
    explicit CExternalImageEdit(const QString& program);
    ~CExternalImageEdit();
    CExternalImageEdit(const CExternalImageEdit&) = delete;
    CExternalImageEdit& operator=(const CExternalImageEdit&) = delete;

    /// True when the user chose an image-editing program.
    static bool HasEditor();

    /// Adds (or replaces) the entry under `name` for an existing file; the file is not owned.
    void AddFile(const QString& name, const QString& path);
    /// Writes the picture to a new temporary TIFF file and adds it under `name`, owned. A null
    /// bitmap throws _com_error E_POINTER; a file that cannot be made or written throws
    /// CMyException, and nothing is added.
    void AddImage(const QString& name, const BitmapPtr& image);
    bool Contains(const QString& name) const;
    /// The path of the entry's file; empty for an unknown name.
    QString GetPath(const QString& name) const;
    /// A new bitmap loaded from the entry's file when its modification time or size changed
    /// during Run; null otherwise (also for an unknown name). A changed file that is not a
    /// readable picture throws _com_error.
    BitmapPtr GetChangedImage(const QString& name) const;
    /// Starts the program on every file (in name order), keeps the program's event loop
    /// running until it exits and returns true. When no program is configured or it cannot be
    /// started, tells the user through the UI services and returns false.
    bool Run();

private:
    struct Entry
    {
        QString path;
        bool owned = false;
        bool haveBefore = false;
        QDateTime beforeTime;
        qint64 beforeSize = -1;
        bool changed = false;
    };

    QString m_program;
    std::map<QString, Entry> m_entries;
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_fileCount = 0;
};

/// The bytes of an uncompressed baseline TIFF of the bitmap (RGB or grey, with an alpha
/// channel when the bitmap has a mask). A null or empty bitmap throws _com_error.
QByteArray EncodeBitmapAsTiff(const BitmapPtr& bitmap);

/// Writes `bytes` to a new file `fileName` in the private folder of an edit run (mode 0700, made
/// in the temporary folder on the first call and kept in `folder`): created exclusively with
/// mode 0600, never through a link; its path. A folder or file that cannot be made or written
/// throws CMyException, and no file is left.
QString WritePrivateEditFile(std::unique_ptr<QTemporaryDir>& folder, const QString& fileName,
                             const QByteArray& bytes);
