// CExportDlg: dialog 710 "Export", which runs one export from start to end with the current
// subject, progress, a preview of the last image and the Abort button.
#pragma once

#include "plenwick/exchange/ExportLoop.h"

#include <QDialog>

class CExportTo;
class CTheDocument;
class QLabel;
class QProgressBar;

class CExportDlg : public QDialog, public ExportLoopView
{
public:
    CExportDlg(CTheDocument& document, CExportTo& target, QWidget* parent);

    /// Runs the export; the dialog is accepted when it ran to its end.
    bool RunExport();
    bool AbortRequested() const { return m_abort; }

    void ShowStatus(const QString& status, const QString& subjectName, int percent) override;
    void ShowPreview(const BitmapPtr& bitmap) override;
    void ShowFinished() override;
    void ShowSubjectProgress(int percent) override;
    bool Pump() override;
    /// The bitmap-event progress of the current subject; nothing without a total.
    void OnBitmapProgress(long done, long total);

    QProgressBar* OverallProgress() const { return m_overall; }
    QProgressBar* SubjectProgressBar() const { return m_subject; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Abort and Esc only set the abort flag while the export runs

private:
    CTheDocument& m_document;
    CExportTo& m_target;
    bool m_abort = false;
    bool m_running = false;
    bool m_started = false;
    QLabel* m_name;
    QLabel* m_status;
    QLabel* m_preview;
    QProgressBar* m_subject;
    QProgressBar* m_overall;
};
