/*
 * Starts an export as soon as the dialog has been shown and displays its progress until it ends.
 * The first show event queues RunExport, which hands the dialog to the export function as its
 * view; progress comes back through the Show methods. The run takes place inside the dialog's own
 * event handling, so a click on Abort arrives only when Pump lets events through. It then sets
 * m_abort, which the export was given, and the dialog stays open until the run returns and its
 * outcome becomes the dialog's result.
 */
#include "plenwick/exchange/dialogs/ExportDialog.h"

#include "plenwick/imaging/render/ScreenColours.h"
#include "shared/engine/qt/BitmapImage.h"
#include "shared/window/DC.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CExportDlg::CExportDlg(CTheDocument& document, CExportTo& target, QWidget* parent)
    : QDialog(parent), m_document(document), m_target(target)
{
    setWindowTitle(QStringLiteral("Export"));
    auto* layout = new QVBoxLayout(this);
    auto* current = new QGroupBox(QStringLiteral("Current subject"), this);
    auto* currentLayout = new QVBoxLayout(current);
    m_name = new QLabel(QStringLiteral("File"), current);
    m_subject = new QProgressBar(current);
    m_subject->setRange(0, 100);
    currentLayout->addWidget(m_name);
    currentLayout->addWidget(m_subject);
    auto* statusBox = new QGroupBox(QStringLiteral("Export Status"), this);
    auto* statusLayout = new QVBoxLayout(statusBox);
    m_status = new QLabel(statusBox);
    m_overall = new QProgressBar(statusBox);
    m_overall->setRange(0, 100);
    statusLayout->addWidget(m_status);
    statusLayout->addWidget(m_overall);
    auto* last = new QGroupBox(QStringLiteral("Last Image"), this);
    auto* lastLayout = new QVBoxLayout(last);
    m_preview = new QLabel(last);
    m_preview->setFixedSize(160, 200);
    m_preview->setAlignment(Qt::AlignCenter);
    m_preview->setFrameShape(QFrame::Panel);
    m_preview->setFrameShadow(QFrame::Sunken);
    lastLayout->addWidget(m_preview);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* abort = buttons->addButton(QStringLiteral("Abort"), QDialogButtonBox::RejectRole);
    connect(abort, &QPushButton::clicked, this, &CExportDlg::reject);
    layout->addWidget(current);
    layout->addWidget(statusBox);
    layout->addWidget(last);
    layout->addWidget(buttons);
}

void CExportDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_started)
        return;
    // Set before the run is queued, so that a later show event cannot start a second export.
    m_started = true;
    // The export starts once the dialog is on the screen.
    QTimer::singleShot(0, this, [this] { done(RunExport() ? QDialog::Accepted : QDialog::Rejected); });
}

void CExportDlg::reject()
{
    // Closing now would end the dialog while the export still uses it as its view.
    if (m_running)
        m_abort = true;
    else
        QDialog::reject();
}

bool CExportDlg::RunExport()
{
    m_running = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The leading colons pick the free function; without them the name would find this method.
    const bool ok = ::RunExport(m_document, m_target, *this, m_abort);
    QApplication::restoreOverrideCursor();
    m_running = false;
    return ok;
}

void CExportDlg::ShowStatus(const QString& status, const QString& subjectName, int percent)
{
    m_status->setText(status);
    m_name->setText(subjectName);
    m_overall->setValue(percent);
    m_subject->setValue(0);
    // Drawn at once, as the event loop may get no turn before the next Pump.
    repaint();
}

// The picture is fitted into 13/15 of the 160 by 200 label, which is 139 by 173 after rounding, so
// a margin remains inside the frame.
void CExportDlg::ShowPreview(const BitmapPtr& bitmap)
{
    if (!bitmap)
    {
        m_preview->clear();
        return;
    }
    // Scaled first, then shown through the job's colour transform as the Images mode shows it.
    QImage image = jvxImage::BitmapImage(bitmap.Get())
                       .scaled(m_preview->size() * 13 / 15, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_RGB32);
    // This single pixel only gives the device context something to stand on; the picture converted
    // and shown is `image`.
    QImage screen(1, 1, QImage::Format_RGB32);
    CDC dc(&screen);
    ConvertToScreen(&dc, m_document, image);
    m_preview->setPixmap(QPixmap::fromImage(image));
}

void CExportDlg::ShowFinished()
{
    m_name->clear();
    m_subject->setValue(100);
}

// Delivers waiting events, the Abort click among them. An abort does not show in the return value;
// it is seen through m_abort.
bool CExportDlg::Pump()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !QCoreApplication::closingDown();
}

void CExportDlg::ShowSubjectProgress(int percent)
{
    m_subject->setValue(percent);
    m_subject->repaint();
}

void CExportDlg::OnBitmapProgress(long done, long total)
{
    const int percent = SubjectProgress(done, total);
    // A negative result leaves the bar where it is.
    if (percent >= 0)
        ShowSubjectProgress(percent);
}
