/*
 * Lets the user collect files in a ticked list, runs their import on a worker thread and adds the
 * pictures to the open job on the main thread. Start copies the ticked rows and the settings into
 * a run; the worker's calls come back through RunHost as queued calls to the On... methods.
 * OnImageRead hands a picture to ImportImage, or parks it while importing is paused, and the
 * document's ImageAddedEvent returns to OnEvent for the matching. The worker waits for a reply to
 * each request, and a run ends in OnEnded, either queued or called by Stop.
 */
#include "plenwick/images/import/dialogs/ImagesFromDiskDlg.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/DocumentRuntime.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/dialogs/FromImagesSetupDialog.h"
#include "plenwick/images/import/ImportIdentification.h"
#include "plenwick/images/import/ImportSettings.h"
#include "plenwick/images/import/MaskedAdd.h"
#include "plenwick/images/import/dialogs/ImportSetupDialogs.h"
#include "shared/foundation/ErrorReporting.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace
{
const QColor kFailedText(0xFF, 0x40, 0x40); // COLORREF 0x004040FF

template <class T> T* Named(T* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A text that may break after each folder separator as well as at its spaces, so that a long
// path wraps inside the dialog's width.
QString Breakable(QString text)
{
    // The zero-width space is invisible but becomes part of the label's text, which is why
    // ResultText takes it out again.
    return text.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
}
} // namespace

// The worker's host of one run: every call is queued to the dialog with the run's generation,
// so that a call of a run that was stopped meanwhile does nothing.
class CImagesFromDiskDlg::RunHost : public ImportWorkerHost
{
public:
    RunHost(CImagesFromDiskDlg* dialog, quint64 generation) : m_dialog(dialog), m_generation(generation) {}

    void FileStarting(const QString& path, int index, int count) override
    {
        // The capture copies the string behind the reference parameter, so the queued call does
        // not depend on the worker's own string still being there. The other overrides rely on the
        // same.
        Queue([=](CImagesFromDiskDlg* d) { d->OnStarting(path, index, count); });
    }
    void FileProgress(int percent) override
    {
        Queue([=](CImagesFromDiskDlg* d) { d->OnProgress(percent); });
    }
    void FileUnusable(ImportFileProblem problem, const QString& path, const QString& reason) override
    {
        Queue([=](CImagesFromDiskDlg* d) { d->OnUnusable(problem, path, reason); });
    }
    void ImageRead(std::shared_ptr<ImportImageMessage> message) override
    {
        // The queued call holds a share of the message, so the bitmaps live until the main thread
        // has dealt with them, whatever the worker does with its own pointer.
        Queue([=](CImagesFromDiskDlg* d) { d->OnImageRead(message); });
    }
    void FileDone(const QString&, int index, int count) override
    {
        Queue([=](CImagesFromDiskDlg* d) { d->OnFileDone(index, count); });
    }
    void Ended(bool finished, int imported) override
    {
        // Kept in the host as well as queued, because Stop discards the queued call and needs the
        // outcome directly.
        m_finished = finished;
        m_imported = imported;
        Queue([=](CImagesFromDiskDlg* d) { d->OnEnded(finished, imported); });
    }
    void Failed(const QString& message) override
    {
        Queue([=](CImagesFromDiskDlg* d) { d->OnFailed(message); });
    }

    // Written on the worker thread and read by Stop after the join. They keep false and 0 if the
    // run never got as far as Ended.
    std::atomic<bool> m_finished{false};
    std::atomic<int> m_imported{0};

private:
    // Runs `call` on the dialog's thread and returns at once. The generation is compared there,
    // when the call is delivered and not when it is queued: a call from run 3 that is delivered
    // after Stop has raised the counter to 4 is dropped. As the counter is read and changed on the
    // main thread alone, it needs no lock.
    template <class F> void Queue(F call)
    {
        // Local copies, so that the queued lambda does not reach back into this host, which the
        // next Start replaces.
        CImagesFromDiskDlg* dialog = m_dialog;
        const quint64 generation = m_generation;
        QMetaObject::invokeMethod(
            dialog,
            [dialog, generation, call]
            {
                if (dialog->m_generation == generation)
                    call(dialog);
            },
            Qt::QueuedConnection);
    }

    CImagesFromDiskDlg* m_dialog;
    const quint64 m_generation;
};

// Builds the controls, loads them from the settings, connects their signals and only then listens
// to the document. Keep that order when adding a control: its slot must not run before its value
// is loaded.
CImagesFromDiskDlg::CImagesFromDiskDlg(CTheDocument& document, QWidget* parent)
    : QDialog(parent), m_doc(document)
{
    setWindowTitle(QStringLiteral("Images From Disk"));
    setObjectName(QStringLiteral("ImagesFromDiskDlg"));
    setModal(false);

    // Column 0 holds the tick and, as user data, the image number; column 1 holds the path as its
    // text. Start reads a run's files back from these cells, so the path text must stay unaltered.
    m_list = Named(new QTableWidget(0, 2, this), "grid3176");
    m_list->horizontalHeader()->hide();
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 24);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* add = new QGroupBox(QStringLiteral("Add files"), this);
    auto* addLayout = new QHBoxLayout(add);
    auto* directory = Named(new QPushButton(QStringLiteral("&directory ..."), add), "button3177");
    auto* selected = Named(new QPushButton(QStringLiteral("se&lected ..."), add), "button3180");
    auto* empty = Named(new QPushButton(QStringLiteral("&Empty list"), add), "button3178");
    auto* masked = Named(new QPushButton(QStringLiteral("using &mask ..."), add), "button3179");
    addLayout->addWidget(directory);
    addLayout->addWidget(masked);
    addLayout->addWidget(selected);
    addLayout->addWidget(empty);

    m_numeric = Named(new QRadioButton(QStringLiteral("&numeric order"), this), "radio3548");
    m_alphabetic = Named(new QRadioButton(QStringLiteral("&alphabetic order"), this), "radio3549");
    m_createSubjects =
        Named(new QCheckBox(QStringLiteral("Automatically &create subjects for imported images"), this),
              "check3551");
    m_subjectsSetup = Named(new QPushButton(QStringLiteral("Setu&p ..."), this), "button3552");
    m_matchByName = Named(
        new QCheckBox(QStringLiteral("Match to subjects as per Tarnoby naming - xxx(subject-id).ext"), this),
        "check3558");
    m_useExif =
        Named(new QCheckBox(QStringLiteral("Use E&XIF information (if available)"), this), "check3553");
    m_useMasks = Named(new QCheckBox(QStringLiteral("Use mask files"), this), "check3559");
    m_useBarcode = Named(new QCheckBox(QStringLiteral("Use image &barcode information"), this), "check4097");
    m_leadOnly = Named(new QRadioButton(QStringLiteral("Only lead image has barcode"), this), "radio4098");
    m_allBarcode = Named(new QRadioButton(QStringLiteral("All images have barcode"), this), "radio4099");
    m_leadImport = Named(new QCheckBox(QStringLiteral("Import lead image"), this), "check4100");
    m_leadDontMatch = Named(new QCheckBox(QStringLiteral("don't match it"), this), "check4101");
    m_pause = Named(new QCheckBox(QStringLiteral("Pause &importing"), this), "check3006");
    // The order pair and the barcode-mode pair are two choices: each pair is a group of its own.
    auto* orderGroup = new QButtonGroup(this);
    // Radio buttons with the same parent exclude each other by default; without the groups,
    // choosing a barcode mode would clear the choice of order.
    orderGroup->addButton(m_numeric);
    orderGroup->addButton(m_alphabetic);
    auto* barcodeGroup = new QButtonGroup(this);
    barcodeGroup->addButton(m_leadOnly);
    barcodeGroup->addButton(m_allBarcode);

    m_preview = Named(new QLabel(this), "static1803");
    m_preview->setMinimumSize(200, 140);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::Panel);
    m_preview->setFrameShadow(QFrame::Raised);
    m_fileText = Named(new QLabel(this), "static1820");
    m_statusText = Named(new QLabel(this), "static1817");
    m_resultText = Named(new QLabel(this), "static1819");
    // The texts of a file take the dialog's width and never widen it: the result wraps, the
    // file's name is cut at the edge.
    m_resultText->setWordWrap(true);
    // An ignored horizontal size hint lets the label shrink below its text; without it a long path
    // would set the dialog's minimum width.
    m_resultText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_fileText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_overall = Named(new QProgressBar(this), "progress1818");
    m_fileProgress = Named(new QProgressBar(this), "progress1822");
    m_start = Named(new QPushButton(QStringLiteral("&Start"), this), "button1801");
    m_stop = Named(new QPushButton(QStringLiteral("S&top"), this), "button1802");
    auto* hide = Named(new QPushButton(QStringLiteral("Hide"), this), "button1815");
    auto* setup = Named(new QPushButton(QStringLiteral("Set&up ..."), this), "button1812");

    auto* options = new QVBoxLayout;
    // "Setu&p ..." stands beside the check box it belongs to.
    auto* createRow = new QHBoxLayout;
    createRow->addWidget(m_createSubjects);
    createRow->addWidget(m_subjectsSetup);
    createRow->addStretch();
    for (QWidget* w : std::initializer_list<QWidget*>{m_numeric, m_alphabetic})
        options->addWidget(w);
    options->addLayout(createRow);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_matchByName, m_useExif, m_useMasks, m_useBarcode, m_leadOnly,
                                         m_allBarcode, m_leadImport, m_leadDontMatch, m_pause})
        options->addWidget(w);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(setup);
    buttons->addWidget(hide);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_list, 0, 0, 1, 1);
    grid->addWidget(m_preview, 0, 1);
    grid->addWidget(add, 1, 0);
    grid->addLayout(options, 1, 1, 2, 1);
    grid->addWidget(m_fileText, 2, 0);
    grid->addWidget(m_statusText, 3, 0);
    grid->addWidget(m_fileProgress, 4, 0);
    grid->addWidget(m_overall, 5, 0);
    grid->addWidget(m_resultText, 6, 0);
    grid->addLayout(buttons, 7, 0, 1, 2);

    // Locked during a run. The order pair, the name matching, the mask option and the pause stay
    // usable: the order matters when files are added, and the mask option was copied by Start and
    // so counts for the next run. The subjects setup button has a rule of its own in
    // UpdateControls.
    m_idleOnly = {directory, selected,     empty,      masked,       setup,        m_createSubjects,
                  m_useExif, m_useBarcode, m_leadOnly, m_allBarcode, m_leadImport, m_leadDontMatch};

    // The controls take their values from the settings.
    const ImagesImportSwitches& s = GetImagesImportSwitches();
    (GetImportFromDiskSettings().order == 1 ? m_alphabetic : m_numeric)->setChecked(true);
    // The box shows the opposite of the shared importing flag, which other code can change too;
    // OnEvent brings the box back in step when the matching event arrives.
    m_pause->setChecked(!ImportingOn());
    m_createSubjects->setChecked(s.createSubject);
    m_matchByName->setChecked(s.matchTarnoby);
    m_useExif->setChecked(s.useExif);
    m_useBarcode->setChecked(s.useBarcode);
    m_useMasks->setChecked(s.useMasks);
    (s.barcodeMode == 1 ? m_allBarcode : m_leadOnly)->setChecked(true);
    m_leadImport->setChecked(s.barcodeLeadImport != 0);
    m_leadDontMatch->setChecked(s.barcodeLeadImportOff != 0);

    // Connected after the values are set. Were the option boxes connected earlier, the first
    // setChecked would run ReadControls and write the controls not yet loaded over the stored
    // settings.
    connect(m_start, &QPushButton::clicked, this, [this] { Start(); });
    connect(m_stop, &QPushButton::clicked, this, [this] { Stop(); });
    connect(hide, &QPushButton::clicked, this, &QWidget::hide);
    connect(empty, &QPushButton::clicked, this,
            [this]
            {
                // Rows and path index are emptied together; an entry left in m_rows would send
                // AddRow to a row that no longer exists.
                m_list->setRowCount(0);
                m_rows.clear();
            });
    connect(directory, &QPushButton::clicked, this,
            [this]
            {
                QString chosen;
                ImportFromDiskSettings& disk = GetImportFromDiskSettings();
                if (!GetUiServices().BrowseForFolder(QStringLiteral("Path to import images from"), disk.path,
                                                     chosen) ||
                    chosen.isEmpty())
                    return;
                disk.path = chosen;
                AddFolder(chosen);
            });
    connect(masked, &QPushButton::clicked, this,
            [this]
            {
                CImagesFromDiskMaskedDlg dialog(this);
                // AddMaskedFiles takes the mask from the shared import settings, not from this
                // dialog object.
                if (dialog.exec() == QDialog::Accepted)
                    AddMaskedFiles();
            });
    connect(setup, &QPushButton::clicked, this,
            [this]
            {
                CImagesFromDiskSetupDlg dialog(m_doc.IsOpen() && m_doc.IsDatabaseJob(), this);
                dialog.exec();
                // The setup dialog may have changed settings, but this refreshes only which
                // controls are enabled; their values are not loaded again.
                UpdateControls();
            });
    connect(m_subjectsSetup, &QPushButton::clicked, this,
            [this]
            {
                if (!m_doc.IsOpen())
                    return;
                CItemsDetailsFromImagesSetupDlg dialog(m_doc, this);
                dialog.exec();
            });
    connect(selected, &QPushButton::clicked, this,
            [this]
            {
                QStringList paths;
                if (!GetUiServices().ChooseFiles(
                        QStringLiteral("Images From Disk Selected"),
                        QStringLiteral("Bitmap Files (*.bmp;*.png;*.jpg;*.tif)|*.bmp;*.png;*.jpg;"
                                       "*.tif|All Files (*.*)|*.*||"),
                        GetImportFromDiskSettings().path, paths) ||
                    paths.isEmpty())
                    return;
                // The folder of the first chosen file is where the next file or folder choice
                // starts.
                GetImportFromDiskSettings().path = QFileInfo(paths.front()).absolutePath();
                AddFiles(paths);
            });
    // Changing a radio pair toggles two buttons and so runs the slot twice. That merely repeats
    // the work, as ReadControls copies the state of all the option controls each time.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             m_numeric, m_alphabetic, m_createSubjects, m_matchByName, m_useExif, m_useMasks, m_useBarcode,
             m_leadOnly, m_allBarcode, m_leadImport, m_leadDontMatch})
        connect(b, &QAbstractButton::toggled, this,
                [this]
                {
                    ReadControls();
                    UpdateControls();
                });
    connect(m_pause, &QCheckBox::toggled, this,
            [this](bool paused)
            {
                // The flag changes before the event goes out, because the handlers, OnEvent of
                // this dialog among them, read the flag to decide whether a waiting picture can be
                // imported.
                ImportingOn() = !paused;
                m_doc.FireEvent(ImageImportGoEvent(paused));
            });
    // A click on the tick column or a double click on the path toggles the row's tick while
    // idle; the cells themselves are not checkable, so that a click toggles once.
    auto toggle = [this](int row)
    {
        // During a run the ticks stay as they are: Start has already copied the ticked rows, so a
        // change would have no effect on the files being read.
        if (!IsIdle())
            return;
        QTableWidgetItem* tick = m_list->item(row, 0);
        tick->setCheckState(tick->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    };
    connect(m_list, &QTableWidget::cellClicked, this,
            [toggle](int row, int column)
            {
                if (column == 0)
                    toggle(row);
            });
    connect(m_list, &QTableWidget::cellDoubleClicked, this,
            [toggle](int row, int column)
            {
                if (column == 1)
                    toggle(row);
            });

    // Comes last, since OnEvent works on the controls created above.
    m_doc.Connect(this);
    UpdateControls();
}

// The thread has to be joined before the members it uses go away, and destroying a joinable
// std::thread would end the program. Stop comes before Disconnect, so the stop event is still
// fired while this dialog is connected. The document must still exist at this point.
CImagesFromDiskDlg::~CImagesFromDiskDlg()
{
    Stop();
    m_doc.Disconnect(this);
}

void CImagesFromDiskDlg::closeEvent(QCloseEvent* event)
{
    // Closing hides the dialog; an import goes on.
    event->ignore();
    hide();
}

// Writes the controls to the shared settings and nothing else. A running import keeps the copies
// Start made of them, so most changes here wait for the next run; creating subjects is read anew
// for each added image, but its box is locked meanwhile.
void CImagesFromDiskDlg::ReadControls()
{
    ImagesImportSwitches& s = GetImagesImportSwitches();
    GetImportFromDiskSettings().order = m_alphabetic->isChecked() ? 1 : 0;
    s.createSubject = m_createSubjects->isChecked();
    s.matchTarnoby = m_matchByName->isChecked();
    s.useExif = m_useExif->isChecked();
    s.useMasks = m_useMasks->isChecked();
    s.useBarcode = m_useBarcode->isChecked();
    s.barcodeMode = m_allBarcode->isChecked() ? 1 : 0;
    s.barcodeLeadImport = m_leadImport->isChecked() ? 1 : 0;
    s.barcodeLeadImportOff = m_leadDontMatch->isChecked() ? 1 : 0;
}

// Enables the controls in two passes: the loop sets the whole idle-only group, then the barcode
// controls are narrowed by their parents. With barcodes on and "All images have barcode" chosen,
// both lead-image boxes end up disabled. While a run is on, the second pass is skipped, as the
// loop has already disabled them.
void CImagesFromDiskDlg::UpdateControls()
{
    const bool idle = IsIdle();
    m_start->setEnabled(idle && m_doc.IsOpen() && !m_doc.IsReadOnly());
    m_stop->setEnabled(!idle);
    for (QWidget* w : m_idleOnly)
        w->setEnabled(idle);
    if (idle)
    {
        const bool barcode = m_useBarcode->isChecked();
        m_leadOnly->setEnabled(barcode);
        m_allBarcode->setEnabled(barcode);
        m_leadImport->setEnabled(barcode && m_leadOnly->isChecked());
        m_leadDontMatch->setEnabled(barcode && m_leadOnly->isChecked() && m_leadImport->isChecked());
    }
    m_subjectsSetup->setEnabled(idle && m_createSubjects->isChecked());
}

// Adds a path or renews the row it already has, so a file is listed once however often it is
// added. A renewed row is ticked again, takes the new number and loses its failure colours and
// tooltip, which is how a failed file gets another try. The lookup compares the exact path text,
// so two spellings of one path make two rows.
void CImagesFromDiskDlg::AddRow(const QString& path, int number)
{
    int row = m_rows.value(path, -1);
    if (row < 0)
    {
        row = m_list->rowCount();
        m_list->insertRow(row);
        m_rows.insert(path, row);
        m_list->setItem(row, 0, new QTableWidgetItem);
        m_list->setItem(row, 1, new QTableWidgetItem);
    }
    QTableWidgetItem* tick = m_list->item(row, 0);
    QTableWidgetItem* name = m_list->item(row, 1);
    tick->setFlags(Qt::ItemIsEnabled);
    tick->setCheckState(Qt::Checked);
    tick->setData(Qt::UserRole, number);
    name->setText(path);
    name->setToolTip(QString());
    for (QTableWidgetItem* item : {tick, name})
    {
        item->setForeground(Qt::black);
        item->setBackground(Qt::white);
    }
}

// Sorts the new files by folder, then by number in numeric order, then by name, and appends them.
// Numbers 2 and 10 in folder A come before number 1 in folder B. Rows already listed keep their
// places, and changing the order later does not sort the list again.
void CImagesFromDiskDlg::AddFiles(QStringList paths)
{
    const bool numeric = GetImportFromDiskSettings().order == 0;
    struct Entry
    {
        QString folder, name, path;
        int number;
    };
    std::vector<Entry> entries;
    for (const QString& path : paths)
    {
        const QFileInfo info(path);
        entries.push_back({info.absolutePath(), info.fileName(), path, NumberInText(info.fileName())});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [numeric](const Entry& a, const Entry& b)
                     {
                         // A result other than 0 decides at once; files of the same folder go on
                         // to the number and the name.
                         if (const int c = a.folder.compare(b.folder, Qt::CaseInsensitive))
                             return c < 0;
                         if (numeric && a.number != b.number)
                             return a.number < b.number;
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
    // Keeps the table from repainting after each row of a long selection.
    m_list->setUpdatesEnabled(false);
    for (const Entry& e : entries)
        AddRow(e.path, e.number);
    m_list->setUpdatesEnabled(true);
    UpdateControls();
}

// Walks the folder and its subfolders with a work list instead of recursion. Every kind of file is
// collected, not just pictures; one that turns out to hold no picture is marked when the run
// reaches it. AddFiles does the final sorting.
void CImagesFromDiskDlg::AddFolder(const QString& folder)
{
    QStringList files, unreadable;
    QStringList todo{folder};
    while (!todo.isEmpty())
    {
        const QString current = todo.takeFirst();
        QDir dir(current);
        // A folder that does not exist lands here as well as one without access. The walk goes on,
        // and the message boxes come after it, so one closed folder does not keep the others from
        // being listed.
        if (!dir.isReadable())
        {
            unreadable << current;
            continue;
        }
        for (const QFileInfo& info :
             dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        {
            if (info.isDir())
                todo << info.filePath();
            else
                files << info.filePath();
        }
    }
    for (const QString& f : unreadable)
        GetUiServices().MessageBox(
            QStringLiteral("Unable to read the folder %1: its files are not listed.").arg(f), windowTitle(),
            MB_OK | MB_ICONEXCLAMATION);
    AddFiles(files);
}

void CImagesFromDiskDlg::AddMaskedFiles()
{
    const ImportFromDiskSettings& s = GetImportFromDiskSettings();
    // Without a number width FindMaskedFiles gives every file the number 0, which cannot tell the
    // images of an indexed job apart, so nothing is added.
    if (m_doc.IsOpen() && m_doc.HasIndexedImages(CTheDocument::IndividualImageType()) && s.filenameWidth == 0)
    {
        GetUiServices().MessageBox(
            QStringLiteral(
                "Cannot import to an file with indexed images when you have not specified a filename image "
                "number width. Click on Setup to set a filename image number width or change the file image "
                "numbering to sequential under File, Properties from the main menu"),
            windowTitle(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // These rows keep the order FindMaskedFiles returned; unlike AddFiles, no grouping by folder
    // is needed, as they all come from one.
    m_list->setUpdatesEnabled(false);
    for (const MaskedFile& file : FindMaskedFiles(s))
        AddRow(file.path, file.number);
    m_list->setUpdatesEnabled(true);
    UpdateControls();
}

QStringList CImagesFromDiskDlg::ListedPaths() const
{
    QStringList paths;
    for (int r = 0; r < m_list->rowCount(); ++r)
        paths << m_list->item(r, 1)->text();
    return paths;
}

bool CImagesFromDiskDlg::IsTicked(const QString& path) const
{
    // A path that is not in the list counts as not ticked.
    const int row = m_rows.value(path, -1);
    return row >= 0 && m_list->item(row, 0)->checkState() == Qt::Checked;
}

QString CImagesFromDiskDlg::ResultText() const
{
    return m_resultText->text().remove(QChar(0x200B));
}

// Clears what the last run left on display, copies everything the worker needs and starts its
// thread. Nothing happens while a run is on, without an open job or with a read-only one.
void CImagesFromDiskDlg::Start()
{
    if (!IsIdle() || !m_doc.IsOpen() || m_doc.IsReadOnly())
        return;
    // Brings the settings in line with the controls before they are copied below.
    ReadControls();
    ShowPreview(nullptr);
    m_statusText->clear();
    m_resultText->clear();
    m_overall->setValue(0);
    m_fileText->clear();
    m_skipped.clear();
    m_matching.Prepare(m_doc);
    // Fired before the thread exists, so its listeners hear of the start ahead of anything the run
    // does; OnEnded fires the matching stop event.
    m_doc.FireEvent(ImageImportStartEvent());

    const ImportFromDiskSettings& disk = GetImportFromDiskSettings();
    const ImagesImportSwitches& s = GetImagesImportSwitches();
    ImportRunSettings run;
    // The files go to the worker in list order, each with the number stored by AddRow. Rows
    // without a tick stay in the list and take no part.
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (m_list->item(r, 0)->checkState() == Qt::Checked)
            run.files.push_back({m_list->item(r, 1)->text(), m_list->item(r, 0)->data(Qt::UserRole).toInt()});
    run.indexed = m_doc.HasIndexedImages(CTheDocument::IndividualImageType());
    // A database job links its pictures whatever the setting says.
    run.reference = m_doc.IsDatabaseJob() || disk.reference;
    run.keepPath = disk.keepPath;
    run.adjustments = disk.Adjustments();
    run.useMasks = s.useMasks;
    run.useExif = s.useExif;
    run.useBarcode = s.useBarcode;
    run.barcodeMode = s.barcodeMode;
    run.barcodeLeadImport = s.barcodeLeadImport != 0;
    run.barcodeLeadImportOff = s.barcodeLeadImportOff != 0;
    run.fastResize = GetFastResize();
    // A linked picture of a job file keeps only its preview: it is decoded no larger than that
    // needs. A database job keeps previews of its own sizes, and masks and barcodes need the
    // whole picture.
    if (run.reference && !m_doc.IsDatabaseJob() && !run.useMasks && !run.useBarcode)
        run.reducedBudget = uint64_t(std::max(0, m_doc.GetDraftSize(CTheDocument::IndividualImageType())));
    // The next files are read while one is stored: as many at once as there are processors, as
    // reading (decoding, the barcode search) is nearly all of the work and the worker and the
    // main thread mostly wait on it; with one fewer, a two-core machine read one file at a time.
    run.readAhead = std::clamp(UsableProcessors(), 1, 4);

    // Raised before the host is made, as RunHost keeps the number it is given for the whole run.
    ++m_generation;
    // The worker is handed references to the channel and the host, so both are made first and must
    // outlive its thread.
    m_channel = std::make_unique<ImportWorkerChannel>();
    m_host = std::make_unique<RunHost>(this, m_generation);
    m_worker = std::make_unique<ImportWorker>(std::move(run), *m_host, *m_channel);
    // Assigning to a std::thread that is still joinable ends the program; the join in OnEnded is
    // what frees this member for the next run. The lambda holds a bare pointer, so m_worker must
    // not be reset before that join.
    m_thread = std::thread([worker = m_worker.get()] { worker->Run(); });
    UpdateControls();
}

// Blocks the main thread until Run returns. This cannot lock up on the worker's calls, because
// they are queued and never wait for the main thread. A second call does nothing, which Stop
// relies on when it goes on to OnEnded.
void CImagesFromDiskDlg::JoinWorker()
{
    if (m_thread.joinable())
        m_thread.join();
}

// Ends the run before it returns: the stop wakes a worker waiting for a reply, the join waits for
// the file in hand, and OnEnded is called directly in place of the queued call. Without a running
// thread it does nothing, so the destructor and the closing of a file may call it at any time.
void CImagesFromDiskDlg::Stop()
{
    if (!m_thread.joinable())
        return;
    m_channel->Stop();
    JoinWorker();
    // Every call the run queued is of an older generation now; its end is handled here.
    ++m_generation;
    // A picture parked by the pause is dropped; kept, it would be imported into the job when
    // importing is switched on again, long after its run had ended.
    m_pending.reset();
    // The host's values decide the outcome: a run that had worked through its files, but whose
    // queued Ended was not yet delivered, still counts as finished.
    OnEnded(m_host->m_finished, m_host->m_imported);
    ShowPreview(nullptr);
    m_statusText->clear();
    m_resultText->clear();
    m_overall->setValue(0);
}

void CImagesFromDiskDlg::OnStarting(const QString& path, int index, int count)
{
    // The list may no longer hold the path; the texts below are set all the same.
    const int row = m_rows.value(path, -1);
    if (row >= 0)
        for (int c = 0; c < 2; ++c)
        {
            m_list->item(row, c)->setForeground(Qt::white);
            m_list->item(row, c)->setBackground(Qt::black);
        }
    m_fileText->setText(path);
    // The index counts from 0, the text from 1.
    m_statusText->setText(QStringLiteral("File %1 of %2").arg(index + 1).arg(count));
}

void CImagesFromDiskDlg::OnProgress(int percent)
{
    m_fileProgress->setValue(percent);
}

void CImagesFromDiskDlg::OnFileDone(int index, int count)
{
    // Whole percent, rounded down: the third of eight files, index 2, gives 300 / 8 = 37. The test
    // keeps a count of 0 out of the division.
    m_overall->setValue(count > 0 ? (index + 1) * 100 / count : 0);
}

void CImagesFromDiskDlg::MarkFailed(const QString& path, const QString& reason)
{
    const int row = m_rows.value(path, -1);
    if (row < 0)
        return;
    // Without its tick the file is left out of the next run until the user ticks it or adds it
    // again.
    m_list->item(row, 0)->setCheckState(Qt::Unchecked);
    for (int c = 0; c < 2; ++c)
    {
        m_list->item(row, c)->setForeground(kFailedText);
        m_list->item(row, c)->setBackground(Qt::white);
    }
    m_list->item(row, 1)->setToolTip(reason);
}

// Decides what becomes of a file the worker could not use and sends the answer it is waiting for.
// The worker stands still while a message box is open.
void CImagesFromDiskDlg::OnUnusable(ImportFileProblem problem, const QString& path, const QString& reason)
{
    // The answer for a file that is skipped without asking; the other two cases replace it with
    // the button pressed.
    int answer = IDIGNORE;
    QString why = reason;
    switch (problem)
    {
    case ImportFileProblem::Inaccessible:
        answer = GetUiServices().MessageBox(QStringLiteral("Unable to read file %1\n(%2)").arg(path, reason),
                                            windowTitle(), MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION);
        break;
    case ImportFileProblem::Unreadable:
        break; // skipped without a message box; the reason stays with the row and the run
    case ImportFileProblem::BadNumber:
        why = QStringLiteral("it has no image number for a job with indexed images");
        answer = GetUiServices().MessageBox(QStringLiteral("Invalid image number for %1").arg(path),
                                            windowTitle(), MB_OKCANCEL | MB_ICONEXCLAMATION);
        break;
    }
    // Abort and Cancel mark the file just as Ignore and OK do, since it was not imported either
    // way. Retry leaves the row alone, as the same file is to be tried again and may yet succeed.
    if (answer != IDRETRY)
    {
        MarkFailed(path, why);
        m_skipped << QStringLiteral("%1 was not imported: %2.").arg(path, why);
        m_resultText->setText(Breakable(m_skipped.back()));
    }
    // Reached whatever the problem was; with no reply the worker would stay in Wait until the run
    // is stopped.
    if (m_channel)
        m_channel->Reply(answer);
}

void CImagesFromDiskDlg::RemoveRow(const QString& path)
{
    const int row = m_rows.value(path, -1);
    if (row < 0)
        return;
    m_list->removeRow(row);
    m_rows.remove(path);
    // Rows below the removed one move up, and their index must follow: with rows 0 to 4 and row 2
    // removed, 3 becomes 2 and 4 becomes 3. Skipping this would let later calls colour, untick or
    // remove the wrong file.
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
        if (it.value() > row)
            --it.value();
}

void CImagesFromDiskDlg::ShowPreview(jvxImage::IBitmap* preview)
{
    jvxImage::BitmapData data;
    // Any bitmap that cannot be drawn, a null one included, clears the picture area instead of
    // leaving the previous file's preview there.
    if (!preview || FAILED(preview->GetData(&data)) || !data.pixels || data.width <= 0 || data.height <= 0)
    {
        m_preview->clear();
        return;
    }
    // These QImage constructors refer to the bitmap's pixels without copying them, so `preview`
    // has to stay alive until the pixmap has been made. The stride is passed along because a row
    // may be longer than its pixels. A depth other than 8 is taken as three bytes per pixel, with
    // red and blue exchanged for QImage.
    QImage image;
    if (data.depth == 8)
        image = QImage(data.pixels, int(data.width), int(data.height), int(data.stride),
                       QImage::Format_Grayscale8)
                    .copy();
    else
        image =
            QImage(data.pixels, int(data.width), int(data.height), int(data.stride), QImage::Format_RGB888)
                .rgbSwapped();
    m_preview->setPixmap(QPixmap::fromImage(image));
}

void CImagesFromDiskDlg::OnImageRead(std::shared_ptr<ImportImageMessage> message)
{
    ShowPreview(message->preview.Get());
    // The rows go as soon as the picture has been read, before it is added to the job, so the list
    // shows what is still to come together with what failed.
    RemoveRow(message->path);
    if (message->hasMask)
        RemoveRow(message->maskPath);
    // While importing is paused no reply is sent, and that is what holds the worker back. It hands
    // over one picture at a time, so a single m_pending is enough.
    if (ImportingOn())
        ImportImage(message);
    else
        m_pending = std::move(message);
}

// Adds one picture to the job and lets the worker go on. A message with `import` off adds nothing
// but is answered like the others.
void CImagesFromDiskDlg::ImportImage(const std::shared_ptr<ImportImageMessage>& message)
{
    if (message->import)
    {
        // A name with its folder is stored only for a linked picture whose path is to be kept;
        // otherwise `D:/scans/a.jpg` goes in as `a.jpg`. The mask's name follows the same choice.
        const bool fullPath = message->reference && message->keepPath;
        const QString name = fullPath ? message->path : QFileInfo(message->path).fileName();
        const QString maskName = !message->hasMask ? QString()
                                 : fullPath        ? message->maskPath
                                                   : QFileInfo(message->maskPath).fileName();
        // Set just for the length of the call below: the ImageAddedEvent fired during it finds the
        // barcode and the extra ids here. An image added by other means finds it empty and is not
        // matched.
        m_current = message;
        try
        {
            m_doc.ImportImage(message->number, message->bitmap, name, message->mask, maskName,
                              message->reference ? 1 : 0, message->adjustments);
        }
        catch (...)
        {
            // A failed add is reported and the run goes on with the next file.
            ReportCurrentException();
        }
        // Placed after the handler, so it is cleared whether or not the add threw.
        m_current.reset();
    }
    // The same IDOK is sent after a failed add, since the worker waits for an answer in either
    // case.
    if (m_channel)
        m_channel->Reply(IDOK);
}

// The common end of a run, reached by the worker's queued last call or straight from Stop. In the
// first case the join is short, because Ended is the last thing the worker tells its host.
void CImagesFromDiskDlg::OnEnded(bool finished, int imported)
{
    JoinWorker();
    // Only after the join, as the thread runs on this object. The channel and the host stay until
    // the next Start replaces them.
    m_worker.reset();
    m_fileProgress->setValue(0);
    m_fileText->clear();
    QString text =
        (finished ? QStringLiteral("Finished, %1 imported") : QStringLiteral("Stopped, %1 imported"))
            .arg(imported);
    if (!m_skipped.isEmpty())
        text += QStringLiteral("; %1 not imported (see the red rows)").arg(m_skipped.size());
    m_resultText->setText(text);
    UpdateControls();
    // Fired once the thread is gone and the controls are up to date, so a listener sees a dialog
    // that is idle again.
    m_doc.FireEvent(ImageImportStopEvent(finished));
    // A run that left files out stays in view with its red rows and the count of them; one that
    // took every file goes out of the way.
    if (finished && m_skipped.isEmpty())
        hide();
}

// Only tells the user. The thread and the controls are dealt with by the Ended call that follows.
void CImagesFromDiskDlg::OnFailed(const QString& message)
{
    GetUiServices().MessageBox(QStringLiteral("The import stopped: %1").arg(message), windowTitle(),
                               MB_OK | MB_ICONERROR);
}

// Reacts to the document's events: an added image is matched, a closing file ends the run, and a
// change of the importing flag releases a parked picture. The result is 0 in every case.
int CImagesFromDiskDlg::OnEvent(EventSource*, const Event* event)
{
    if (const auto* added = dynamic_cast<const ImageAddedEvent*>(event))
    {
        if (m_current)
        {
            // The event source drops what its sinks throw: a failed match is reported here, and
            // the image stays in the job unmatched.
            try
            {
                ImportMatchRequest request{m_current->barcode, m_current->extraIds, m_current->dontMatch};
                m_matching.OnImageAdded(m_doc, added->id, request, GetImagesImportSwitches().createSubject);
            }
            catch (...)
            {
                ReportCurrentException();
            }
        }
    }
    else if (dynamic_cast<const FileCloseEvent*>(event))
    {
        // Stop returns after the thread has ended and its queued calls have become void, so no
        // picture of this run reaches the document once the close goes on.
        Stop();
        UpdateControls();
    }
    else if (dynamic_cast<const FileNewEvent*>(event) || dynamic_cast<const FileOpenEvent*>(event))
    {
        UpdateControls();
    }
    else if (dynamic_cast<const ImageImportGoEvent*>(event))
    {
        // Without the blocker, setChecked would emit toggled, whose slot fires this same event
        // again.
        const QSignalBlocker block(m_pause);
        m_pause->setChecked(!ImportingOn());
        if (ImportingOn() && m_pending)
        {
            // Moved out before the import, so that m_pending is already empty if another such
            // event arrives during it; the picture cannot be added twice.
            std::shared_ptr<ImportImageMessage> pending = std::move(m_pending);
            ImportImage(pending);
        }
    }
    return 0;
}

// Shows or hides the one dialog of this frame, creating it on first use. Later calls reuse it
// together with the document it was created with, and the frame owns it as its parent. Hiding does
// not stop a running import.
void ToggleImagesFromDiskDialog(QWidget* frame, CTheDocument& document)
{
    // Finds the dialog by the object name its constructor sets; if the two names differed, each
    // call would create another dialog.
    auto* dialog = frame->findChild<CImagesFromDiskDlg*>(QStringLiteral("ImagesFromDiskDlg"),
                                                         Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new CImagesFromDiskDlg(document, frame);
    // A dialog just created is not visible yet, so the first call shows it.
    dialog->setVisible(!dialog->isVisible());
}
