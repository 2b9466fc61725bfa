// The job file's message table. Texts given by the program's documents are used as given; the
// others are plain sentences of this program's own.
#include "plenwick/document/JobFileStrings.h"

#include "shared/foundation/Archive.h"

namespace
{
// One message: its number and its text, which is decoded as UTF-8.
struct StringEntry
{
    int id;
    const char* text;
};

// The numbers have gaps and their order does not matter to the lookup, but each should appear
// once, because the first match wins.
constexpr StringEntry kStrings[] = {
    {560, "Corvane Tolvex Job Files"},
    {561, "New job"},
    {562, "Open job"},
    {563, "Save job"},
    {564, "This file is read only. You can perform any function except import or edit images.\nAny changes "
          "that you make, however, cannot be saved."},
    {565, "Job file has not been saved. Save it now?"},
    {566, "Cannot save the job file."},
    {567, "Cannot create the job file."},
    {568, "Cannot save the job file under the new name."},
    {569, "Cannot open the job file."},
    {570, "Cannot open file as it is in use."},
    {572, "Cannot open file as it is invalid."},
    {573, "Cannot open file as it was created in a more recent version of the application."},
    {576, "All Files"},
    {899, "Compacting file ... please wait."},
    {900, "Saving file ... please wait."},
    {1346, "Reason"},
    {1391, "<untitled>"},
    {1808, "Default color space has been set in job."},
    {1809,
     "Unable to read the color space information from this job. Color managagement has been temporarily "
     "disabled. Please go to File - Color Management and set the color space."},
    {1810, "An error occurred reading the default color space information. Color managagement has been "
           "temporarily disabled. Please go to File - Color Management and set the color space."},
};
} // namespace

QString JobFileString(int id)
{
    // A plain scan from the top: 569 stops at its entry, while 571 matches none and falls through
    // to the empty text.
    for (const StringEntry& entry : kStrings)
    {
        if (entry.id == id)
            return QString::fromUtf8(entry.text);
    }
    return {};
}

// For id 569 the result starts with "Cannot open the job file. Reason: " and ends with the
// system's text.
QString JobFileErrorText(int id, HRESULT hr, const QString& path)
{
    QString reason = QString::fromLocal8Bit(SystemErrorTextA(hr).c_str());
    // Fills every "%1" in the system's text and leaves a text without one unchanged. It runs
    // before the parts are joined, so the table's own texts are never searched for the insert.
    reason.replace(QStringLiteral("%1"), path);
    return JobFileString(id) + QLatin1Char(' ') + JobFileString(1346) + QStringLiteral(": ") + reason;
}
