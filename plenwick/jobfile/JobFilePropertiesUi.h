// The file properties sheet of a job file, behind one seam: the program installs the real
// sheet; without one, EditProperties shows nothing and changes nothing.
#pragma once

#include <QString>

#include <functional>

class QWidget;

/// What the sheet shows and edits: the numbering, the primary-image-first flag (carried), the
/// stored bitmap size (KiB, 0 keeps the original size), the preview size (KiB) and the job's
/// first attribute text (carried).
struct JobFileProperties
{
    bool indexed = false;
    bool primaryImageFirst = false;
    int storedSize = 0;
    int previewSize = 0;
    QString text;
};

/// Runs the sheet modally over `parent` on `values`; true (with `values` changed) for OK.
using JobFilePropertiesEditor = std::function<bool(QWidget* parent, JobFileProperties& values)>;

/// Installs the editor (an empty one removes it) and answers the previous one.
JobFilePropertiesEditor SetJobFilePropertiesEditor(JobFilePropertiesEditor editor);
