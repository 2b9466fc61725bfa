// Leading-run text functions and the message pump of the school-CD import.
#include "plenwick/document/commands/ImportTextFunctions.h"

#include <QCoreApplication>

namespace
{
// With `inSet` true the run lasts while characters are in the set, with false while they are not.
// "12ab" with the digits and true gives token "12" and leaves "ab"; no match gives an empty token
// and leaves the text unchanged.
void TakeLeadingRun(QString& token, QString& text, const QString& characters, bool inSet)
{
    int length = 0;
    while (length < text.size() && characters.contains(text.at(length)) == inSet)
        ++length;
    // The token is taken before the text is cut, so the two must be different strings.
    token = text.left(length);
    text.remove(0, length);
}
} // namespace

void TakeLeadingExcluding(QString& token, QString& text, const QString& characters)
{
    TakeLeadingRun(token, text, characters, false);
}

void TakeLeadingIncluding(QString& token, QString& text, const QString& characters)
{
    TakeLeadingRun(token, text, characters, true);
}

void PumpWaitingMessages(const std::function<bool(int count)>& idle)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!idle)
        return;
    // The work happens inside `idle` itself; a callback that never answers false keeps this from
    // returning.
    for (int count = 0; idle(count); ++count)
    {
    }
}
