// The export target of the school folder: the school database, one picture per subject, the
// graphic files of graphic fields, the viewer's installer and the set-up files.
#pragma once

#include "plenwick/exchange/ExportEngine.h"
#include "plenwick/exchange/ExportFolderStage.h"
#include "plenwick/exchange/ExportImages.h"
#include "plenwick/exchange/SchoolDb.h"
#include "shared/imaging/SharpenValues.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <exception>
#include <future>
#include <map>
#include <memory>
#include <set>

class QThreadPool;

/// The bytes of the viewer's installer built into the program; empty when this build has none.
QByteArray ViewerInstallerBytes();

/// The folder name made a safe single file-name component: the separators and " : * ? < > |
/// replaced by "_", control characters removed, trailing dots and blanks cut, a name the
/// school's Windows system reserves (CON, NUL, COM1 ...) given a "_" in front and the whole
/// cut to 255 bytes; empty when nothing usable is left (empty, "." or ".." and the like).
QString SchoolFolderName(const QString& name);
/// A picture or graphic base name made safe: as MakeValidFileName, control characters
/// removed, a name the school's Windows system reserves (CON, NUL, COM1 ...) or made only of
/// dots gets a "_" in front.
QString SafeFileTitle(const QString& name);
/// The base name cut (at a character) so that base + suffix takes at most 255 bytes in UTF-8,
/// the longest file name the file systems take.
QString FitFileName(const QString& base, const QString& suffix);

class CExportToSchool : public CExportTo
{
public:
    explicit CExportToSchool(CSchool* engine);
    ~CExportToSchool() override;

    bool Begin() override;
    void End(bool ok) override;
    QString GetImageView() override { return QString(); }
    QSize GetPictureSize() override { return QSize(400, 500); }
    bool ExportSubject(const ObjectID& subject, BitmapPtr image, BitmapPtr mask, BitmapPtr background,
                       const CropScale& cropScale, const ChromaKey& chromaKey, int reserved) override;

    /// The "Folidex" folder: while the export runs inside the folder that is moved into place at
    /// its end, afterwards the final one.
    const QString& ExportFolder() const { return m_exportFolder; }
    /// Subjects whose picture could not be prepared or saved, by display name.
    const QStringList& FailedSubjects() const { return m_failed; }
    /// Graphics that could not be written (their values are left empty).
    const QStringList& FailedGraphics() const { return m_failedGraphics; }

    /// The threads that prepare and encode pictures: 0 (the default) as many as the machine has
    /// cores, 1 each picture at its turn. Rows, names, files and messages follow the subjects'
    /// order whatever the number, and the files are the same.
    static void SetPictureThreads(int threads);
    /// How a picture is drawn over its background: through the program's render devices, so
    /// that each comes out of its own colour space. Pictures with a background are then prepared
    /// on the loop's thread (the devices serve that thread only); without one the raw pixels are
    /// blended.
    void SetBackgroundRenderer(ExportBackgroundRenderer render) { m_overBackground = std::move(render); }
    /// How a picture without a background is brought from the job's colour space to sRGB (on
    /// the pool, like the rest of its preparation); without one its pixels are written as they
    /// are.
    void SetColourConverter(ExportColourConverter toSrgb) { m_toSrgb = std::move(toSrgb); }
    /// Finishes every subject handed over so far (before the loop asks the user something).
    void Flush() override { FinishPending(true); }

    /// The names of the folders inside the export folder (one spelling, also the viewer's).
    static const char* const ImagesFolderName;
    static const char* const GraphicsFolderName;
    static const char* const TemplatesFolderName;

private:
    // A subject handed over whose picture may still be prepared on the pool.
    struct PreparedPicture
    {
        bool ok = false;
        QByteArray jpeg;
        std::exception_ptr error;
    };
    struct PendingSubject
    {
        ObjectID subject;
        ObjectID home;
        QString pictureName;
        bool hasImage = false;
        std::future<PreparedPicture> picture;
    };
    /// Writes the subjects whose turn has come, in order: the front ones that are ready, or all
    /// of them (`all`), or as many as keep the queue short.
    void FinishPending(bool all);
    bool FinishSubject(PendingSubject& pending);

    bool CreateFolders();
    void CreateDatabase();
    void WriteFileValues();
    void ExportFolder(const ObjectID& folder);
    void WriteSubjectRecord(const ObjectID& subject, const QString& pictureName);
    QString ExportGraphic(const QString& reference, const QString& preferredName);
    QString UniquePictureName(const QString& base);
    void Finish();
    // Removes the writer and everything this export wrote.
    void Abandon();
    // The text of a failed write, named by the file's final path.
    QString FailureText(const ExportWriteError& e) const;
    // A school database failure of the disk as the write error it is; false for another.
    bool AsDiskFailure(const SchoolDb::Error& e, int& error) const;
    bool WriteInstaller(const QString& folder);
    void WriteSetupIni(const QString& folder);
    void WriteViewerIni(const QString& folder);
    void WriteAutorun(const QString& folder, const QString& target);
    Variant ColumnValue(const DetailsField& field, const VARIANT& value, const QString& preferredGraphicName);
    int32_t SubjectFlag(const DetailsField& field) const;

    CSchool* m_engine;
    CTheDocument* m_document;
    Variant m_tone;
    SharpenValues m_sharpen;
    ExportBackgroundRenderer m_overBackground;
    ExportColourConverter m_toSrgb;
    QString m_exportPath;
    QString m_outerFolder;
    QString m_exportFolder, m_imagesFolder, m_graphicsFolder, m_templatesFolder, m_databasePath;
    ExportFolderStage m_stage;
    std::unique_ptr<SchoolSqliteDb> m_writer;
    std::set<QString> m_exportedFolders;
    int m_pictureCounter = 0;
    std::set<QString> m_pictureNamesFolded;
    std::map<QString, QString> m_graphicByReference;
    std::map<QString, QString> m_graphicBySourceFolded;
    std::set<QString> m_graphicNamesFolded;
    QStringList m_failed;
    QStringList m_failedGraphics; // by source path, else the preferred name or the reference
    std::deque<PendingSubject> m_pending;
    std::unique_ptr<QThreadPool> m_pool; // none with one thread
};
