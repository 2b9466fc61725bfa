/*
 * Walks the document's match rows and, for each unmatched row with an active image, adds a subject
 * and matches the image to it. The settings are first resolved to field keys, where an empty key
 * means that nothing is written for that item. A RunGuard created before any other work handles
 * the window, the closing batch event and the reload from its destructor, so they happen on a
 * normal return and on an exception alike.
 */
#include "plenwick/details/pages/UnmatchedImagesSubjects.h"

#include "plenwick/document/DocumentEvents.h"
#include "plenwick/document/TheDocument.h"
#include "plenwick/exchange/FromImagesSettings.h"
#include "shared/controls/GridCellValues.h"

#include <QCoreApplication>
#include <QWidget>

#include <cmath>

namespace
{
// The key of the first subject field of that name (ignoring case); empty when the setting is
// off or names no field.
QString FieldKey(const DetailsFields& fields, bool use, const QString& name)
{
    if (!use)
        return QString();
    for (int i = 0; i < fields.GetCount(); ++i)
        if (fields.GetAt(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return fields.GetAt(i).key;
    return QString();
}

// Whatever ends the run: the batch is closed, the page reloaded and the main window enabled
// again when it was enabled before.
class RunGuard
{
public:
    RunGuard(CTheDocument& document, QWidget* window, const std::function<void()>& reload)
        : m_document(document), m_window(window), m_reload(reload)
    {
        // Remembered so that a window that was already disabled is not enabled at the end.
        m_wasEnabled = m_window && m_window->isEnabled();
        if (m_window)
        {
            m_window->repaint();
            m_window->setEnabled(false);
        }
    }
    // Called once the begin event has been fired; until then the destructor sends no end event,
    // which keeps the two paired.
    void BatchBegun() { m_batch = true; }
    ~RunGuard()
    {
        // An exception leaving a destructor during unwinding would terminate the program, so
        // errors of the event or the reload are dropped here, and the window is still enabled
        // afterwards.
        try
        {
            if (m_batch)
                m_document.FireEvent(ItemMultipleEndEvent());
            if (m_reload)
                m_reload();
        }
        catch (...)
        {
        }
        if (m_window && m_wasEnabled)
            m_window->setEnabled(true);
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

private:
    CTheDocument& m_document;
    QWidget* m_window;
    // Only a reference, so the function passed in has to outlive the guard.
    const std::function<void()>& m_reload;
    bool m_wasEnabled = false;
    bool m_batch = false;
};
} // namespace

int CreateSubjectsForUnmatchedImages(CTheDocument& document, const DetailsFromImagesSettings& settings,
                                     const ObjectID& homeFolder, QWidget* mainWindow,
                                     const std::function<void()>& reload)
{
    RunGuard guard(document, mainWindow, reload);
    const DetailsFields fields = document.GetSubjectFields();
    const QString numberKey = FieldKey(fields, settings.useImageNo, settings.imageNoField);
    const QString tagKey = FieldKey(fields, settings.useImageTag, settings.imageTagField);
    const QString fileKey = FieldKey(fields, settings.useImageFilename, settings.imageFilenameField);
    const int count = document.GetImageCount(-2);
    // The number of decimal digits in the count, used to pad the image numbers: 250 images give
    // int(2.39) + 1 = 3, so image 7 becomes "007". A count of zero is kept away from log10.
    const int digits = count > 0 ? int(std::log10(double(count))) + 1 : 1;

    document.FireEvent(ItemMultipleBeginEvent());
    guard.BatchBegun();
    int made = 0;
    for (const MatchRow& row : document.GetMatchRows())
    {
        // Keeps the application responding during a long run, while the main window stays disabled
        // by the guard.
        QCoreApplication::processEvents();
        if (document.IsMatched(row.key) || !document.MatchRowHasImage(row.key))
            continue;
        const ObjectID image = document.GetMatchImage(row.key);
        if (document.IsImageOff(image))
            continue;
        DetailsValues values;
        if (!numberKey.isEmpty())
            values.SetValue(numberKey, grid::TextVariant(QStringLiteral("%1").arg(
                                           document.GetImageNumber(image), digits, 10, QLatin1Char('0'))));
        if (!tagKey.isEmpty())
            values.SetValue(tagKey, grid::TextVariant(document.GetImageName(image, false)));
        if (!fileKey.isEmpty())
        {
            const QString name = document.GetImageName(image, true);
            // The last separator of the three kinds; the colon covers a name such as "C:a.jpg".
            // With none found cut is -1, and mid(0) keeps the whole name.
            const qsizetype cut =
                std::max({name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')),
                          name.lastIndexOf(QLatin1Char(':'))});
            values.SetValue(fileKey, grid::TextVariant(name.mid(cut + 1)));
        }
        const ObjectID subject = document.AddSubject(homeFolder, QString(), values);
        // The subject has to exist first, because the match needs its id.
        document.MatchImageToSubject(row.key, subject);
        ++made;
    }
    return made;
}
