// The export loop: the subjects of a target's selection in its order, each image's bitmaps
// and settings handed to the target, with the questions for missing files, progress and abort.
#pragma once

#include "plenwick/document/DocumentTypes.h"

#include <QString>

#include <functional>

class CExportTo;
class CTheDocument;

/// What the loop shows and asks; the export dialog implements it.
class ExportLoopView
{
public:
    virtual ~ExportLoopView();
    /// Status line ("Subject n of m"), the current subject's name, overall progress in percent.
    virtual void ShowStatus(const QString& status, const QString& subjectName, int percent) = 0;
    /// The preview of the subject's primary image (null clears it).
    virtual void ShowPreview(const BitmapPtr& bitmap) = 0;
    /// The end of a normal run: name cleared, subject progress 100.
    virtual void ShowFinished() = 0;
    /// The current subject's progress in percent, as its pictures are loaded.
    virtual void ShowSubjectProgress(int percent) { (void)percent; }
    /// Asks Abort, Retry or Ignore (IDABORT, IDRETRY, IDIGNORE); the default is a message box.
    virtual int AskAbortRetryIgnore(const QString& text);
    /// Handles waiting input (the Abort button among it); false when the program is to quit.
    virtual bool Pump() { return true; }
};

/// The policy of the prompts: Retry tries again, Ignore goes on without, Abort sets the flag.
class OnErrorAbortRetryIgnore
{
public:
    /// `beforeAsk` runs before each question (the target finishes what it was handed).
    OnErrorAbortRetryIgnore(ExportLoopView& view, bool* abortFlag, std::function<void()> beforeAsk = {})
        : m_view(view), m_abort(abortFlag), m_beforeAsk(std::move(beforeAsk))
    {
    }
    /// True: try again. Without an abort flag Abort throws CMyException E_ABORT.
    bool Handle(const QString& text);

private:
    ExportLoopView& m_view;
    bool* m_abort;
    std::function<void()> m_beforeAsk;
};

/// The corrected bitmap of an image (the draft with UseDrafts), asking while its file cannot
/// be found or opened; null when the user ignores or aborts.
BitmapPtr GetExportBitmap(CTheDocument& document, const ObjectID& image, OnErrorAbortRetryIgnore& policy);

/// Runs one export. True when it ran to its end; false when Begin refused, the user aborted
/// or an error stopped it (the error is reported, and the target's End gets false so that it
/// does not finish an incomplete export).
bool RunExport(CTheDocument& document, CExportTo& target, ExportLoopView& view, bool& abortFlag);

/// A JPEG file is decoded at the largest reduced scale that still covers the target's picture
/// size (CExportTo::GetPictureSize) unless this is turned off (tests and benchmarks compare).
void SetExportReducedDecodes(bool on);

/// The subject progress of a bitmap load in percent; -1 (nothing to show) without a total.
int SubjectProgress(long done, long total);
