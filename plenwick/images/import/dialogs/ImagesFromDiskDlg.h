// CImagesFromDiskDlg: the modeless dialog "Images From Disk". The user lists files (a folder
// tree or chosen files), ticks the ones to import and starts; the dialog's worker thread reads
// them one by one, and on the main thread each picture enters the job and is matched at once.
// The dialog owns its worker thread and joins it; the worker's calls arrive as queued calls
// that carry the run's generation, and calls of an earlier run are ignored.
#pragma once

#include "plenwick/images/import/ImportMatching.h"
#include "plenwick/images/import/ImportWorker.h"
#include "shared/foundation/EventSink.h"

#include <QDialog>
#include <QHash>
#include <QImage>

#include <memory>
#include <thread>

class CTheDocument;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

class CImagesFromDiskDlg : public QDialog, public EventSink
{
public:
    explicit CImagesFromDiskDlg(CTheDocument& document, QWidget* parent = nullptr);
    ~CImagesFromDiskDlg() override;

    /// Adds files to the list, sorted by folder, then (numeric order) by the number in the
    /// name, then by name; a listed path is ticked again with its number taken again.
    void AddFiles(QStringList paths);
    /// Adds every file of the folder and its subfolders. A folder that cannot be read gives a
    /// message naming it; the files that can be listed are added.
    void AddFolder(const QString& folder);
    /// The second half of "using &mask ...", after its dialog: the numbered run of files that
    /// the mask settings find. A job with indexed images needs a number width.
    void AddMaskedFiles();
    /// "&Start" and "S&top".
    void Start();
    void Stop();
    bool IsIdle() const { return !m_thread.joinable(); }

    /// The listed paths, in list order, and whether each is ticked.
    QStringList ListedPaths() const;
    bool IsTicked(const QString& path) const;
    /// The reason each file was skipped in the last run, one line per file, naming it.
    const QStringList& SkippedMessages() const { return m_skipped; }
    QString ResultText() const;

    int OnEvent(EventSource* source, const Event* event) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    class RunHost;
    friend class RunHost;

    void OnStarting(const QString& path, int index, int count);
    void OnProgress(int percent);
    void OnFileDone(int index, int count);
    void OnFailed(const QString& message);
    void OnUnusable(ImportFileProblem problem, const QString& path, const QString& reason);
    void OnImageRead(std::shared_ptr<ImportImageMessage> message);
    void ImportImage(const std::shared_ptr<ImportImageMessage>& message);
    void OnEnded(bool finished, int imported);
    void JoinWorker();
    void MarkFailed(const QString& path, const QString& reason);
    void RemoveRow(const QString& path);
    void ShowPreview(jvxImage::IBitmap* preview);
    void ReadControls();
    void UpdateControls();
    void AddRow(const QString& path, int number);

    CTheDocument& m_doc;
    QProgressBar* m_overall = nullptr;
    QProgressBar* m_fileProgress = nullptr;
    QLabel* m_fileText = nullptr;
    QLabel* m_statusText = nullptr;
    QLabel* m_resultText = nullptr;
    QLabel* m_preview = nullptr;
    QCheckBox* m_pause = nullptr;
    QRadioButton* m_numeric = nullptr;
    QRadioButton* m_alphabetic = nullptr;
    QCheckBox* m_createSubjects = nullptr;
    QPushButton* m_subjectsSetup = nullptr;
    QCheckBox* m_useExif = nullptr;
    QCheckBox* m_useBarcode = nullptr;
    QCheckBox* m_useMasks = nullptr;
    QRadioButton* m_leadOnly = nullptr;
    QRadioButton* m_allBarcode = nullptr;
    QCheckBox* m_leadImport = nullptr;
    QCheckBox* m_leadDontMatch = nullptr;
    QCheckBox* m_matchByName = nullptr;
    QTableWidget* m_list = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QList<QWidget*> m_idleOnly;

    std::thread m_thread;
    std::unique_ptr<ImportWorkerChannel> m_channel;
    std::unique_ptr<RunHost> m_host;
    std::unique_ptr<ImportWorker> m_worker;
    quint64 m_generation = 0;
    std::shared_ptr<ImportImageMessage> m_current;
    std::shared_ptr<ImportImageMessage> m_pending;
    QHash<QString, int> m_rows; // exact paths: two files differing only in case are two files
    ImportMatching m_matching;
    QStringList m_skipped;
};

/// Shows the dialog of `frame` (made on first use as the frame's child, destroyed with it), or
/// hides it when it is shown: the Images mode's "&Import from disk ..." (33001).
void ToggleImagesFromDiskDialog(QWidget* frame, CTheDocument& document);
