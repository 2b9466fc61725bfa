// CEditImage: one run of the external image editor, waited for in a small window until the user
// says that editing is finished.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IBitmap.h"

#include <QDialog>
#include <QString>

#include <map>
#include <memory>

class QTemporaryDir;
class QWidget;

/// The caller adds pictures under names of its own, either existing files (edited in place,
/// never deleted) or engine bitmaps that the edit run writes to temporary TIFF files, runs the
/// editor once on all of them with DoIt and then asks name by name for the changed pictures.
/// The editor is started with the program and each file as separate arguments, never through
/// a shell. Temporary files live in a private folder (mode 0700) made for the edit run, are
/// created exclusively with mode 0600, and are deleted when the edit run ends.
class CEditImage
{
public:
    using BitmapPtr = ComPtr<jvxImage::IBitmap>;

    /// An edit run with the image editor the user chose (ImageEditorProgram).
    CEditImage();
    /// An edit run with `program` as the image editor.
    explicit CEditImage(const QString& program);
    ~CEditImage();
    CEditImage(const CEditImage&) = delete;
    CEditImage& operator=(const CEditImage&) = delete;

    /// True when the user chose an image-editing program (ImageEditorProgram).
    static bool HasEditor();

    void AddFile(const QString& name, const QString& path);
    /// Writes the bitmap to a new temporary TIFF file; a null bitmap throws _com_error E_POINTER.
    void AddImage(const QString& name, const BitmapPtr& bitmap);
    bool Contains(const QString& name) const;
    /// The path of the entry's file; empty for an unknown name.
    QString GetPath(const QString& name) const;
    /// Starts the editor on every file in name order, disables `parent` and shows the wait window
    /// until the user clicks "Continue"; false (after the message "Application: %s\nError: %s")
    /// when the editor cannot be started.
    bool DoIt(QWidget* parent);
    /// Null when the file's modification time did not change during DoIt; otherwise a new bitmap
    /// loaded from the file, or null when it cannot be loaded.
    BitmapPtr GetChangedImage(const QString& name) const;

    /// The modeless wait window of DoIt; OK and Cancel only end the editing, they do not close it.
    class CWaitDlg : public QDialog
    {
    public:
        explicit CWaitDlg(QWidget* owner);
        bool editing = true;
        void accept() override;
        void reject() override;
    };

private:
    struct FileInfo
    {
        bool owned = false;
        QString path;
        qint64 beforeTime = 0; // last modification, nanoseconds; 0 when not read
        qint64 afterTime = 0;
    };

    QString m_program;
    std::map<QString, FileInfo> m_entries;
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_fileCount = 0;
};
