// The scripted user-interface services.
#include "shared/window/testing/ScriptedUiServices.h"

#include <gtest/gtest.h>

// Answers the modal calls of the code under test from a queue instead of showing windows. The
// Expect functions append to m_expected; a modal call first records itself in m_calls, then has
// Take match its kind against the front of the queue. The order therefore counts across kinds, not
// just within one. On a mismatch the test fails and the caller gets a cancel-like answer
// (IDCANCEL, false or 0), so it can carry on. Busy, beep and open-document calls are recorded
// without needing an expectation.
ScriptedUiServices::~ScriptedUiServices() = default;

void ScriptedUiServices::ExpectMessageBox(int answer, const QString& textContains)
{
    // The text field here is a fragment to look for in the message; for the folder and file kinds
    // it holds the answer itself.
    m_expected.push_back(Expectation{QStringLiteral("MessageBox"), answer, false, textContains, 0});
}

void ScriptedUiServices::ExpectBrowseForFolder(bool chosen, const QString& folder)
{
    m_expected.push_back(Expectation{QStringLiteral("BrowseForFolder"), 0, chosen, folder, 0});
}

void ScriptedUiServices::ExpectChooseFile(bool chosen, const QString& path)
{
    m_expected.push_back(Expectation{QStringLiteral("ChooseFile"), 0, chosen, path, 0});
}

void ScriptedUiServices::ExpectChooseColour(bool chosen, COLORREF colour)
{
    m_expected.push_back(Expectation{QStringLiteral("ChooseColour"), 0, chosen, QString(), colour});
}

void ScriptedUiServices::ExpectPopupMenu(UINT answer)
{
    // The menu command travels as an int and is cast back to UINT in TrackPopupMenu.
    m_expected.push_back(Expectation{QStringLiteral("PopupMenu"), int(answer), false, QString(), 0});
}

void ScriptedUiServices::ExpectImagesPurge(bool chosen, int criterion)
{
    // The criterion travels in the answer field, from which ChooseImagesPurge reads it.
    m_expected.push_back(Expectation{QStringLiteral("ImagesPurge"), criterion, chosen, QString(), 0});
}

std::vector<ScriptedUiServices::Call> ScriptedUiServices::CallsOf(const QString& kind) const
{
    std::vector<Call> out;
    for (const Call& call : m_calls)
        if (call.kind == kind)
            out.push_back(call);
    return out;
}

void ScriptedUiServices::Verify()
{
    for (const Expectation& e : m_expected)
        ADD_FAILURE() << "Expected modal call did not come: " << e.kind.toStdString() << " "
                      << e.text.toStdString();
    // Emptied so that a second Verify does not report the same leftovers again.
    m_expected.clear();
}

bool ScriptedUiServices::Take(const QString& kind, const QString& text, Expectation& out)
{
    // Only the front is looked at, and a mismatch leaves it in place. With ChooseFile then
    // MessageBox queued, a message box call fails the test and both stay queued, so a later
    // ChooseFile call still gets its answer.
    if (m_expected.empty() || m_expected.front().kind != kind)
    {
        ADD_FAILURE() << "Unexpected modal call: " << kind.toStdString() << " \"" << text.toStdString()
                      << "\""
                      << (m_expected.empty() ? std::string(" (none expected)")
                                             : " (expected " + m_expected.front().kind.toStdString() + ")");
        return false;
    }
    out = m_expected.front();
    m_expected.pop_front();
    return true;
}

int ScriptedUiServices::MessageBox(const QString& text, const QString& caption, unsigned style)
{
    m_calls.push_back(Call{QStringLiteral("MessageBox"), text, caption, style, {}});
    Expectation e;
    if (!Take(QStringLiteral("MessageBox"), text, e))
        return IDCANCEL;
    if (!e.text.isEmpty())
    {
        // A non-fatal check: a wrong text is reported, yet the scripted answer is still returned
        // and the code under test runs on.
        EXPECT_TRUE(text.contains(e.text))
            << "message box text \"" << text.toStdString() << "\" lacks \"" << e.text.toStdString() << "\"";
    }
    return e.answer;
}

int ScriptedUiServices::MessageBoxWithDetails(const QString& text, const QString& details,
                                              const QString& caption, unsigned style)
{
    const int answer = MessageBox(text, caption, style);
    // Relies on MessageBox having just appended its record, which it does before Take and so even
    // for an unexpected call.
    m_calls.back().details = details;
    return answer;
}

bool ScriptedUiServices::BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen)
{
    m_calls.push_back(Call{QStringLiteral("BrowseForFolder"), title, initialFolder, 0, {}});
    Expectation e;
    // Take runs first, so a scripted cancel is used up too; `chosen` is then left as the caller
    // had it.
    if (!Take(QStringLiteral("BrowseForFolder"), title, e) || !e.chosen)
        return false;
    chosen = e.text;
    return true;
}

bool ScriptedUiServices::ChooseFile(bool save, const QString& title, const QString& filter, const QString&,
                                    QString& path)
{
    // Here the filter goes into text and the title into caption, whereas BrowseForFolder records
    // its title as text. Style is 1 for saving and 0 for opening.
    m_calls.push_back(Call{QStringLiteral("ChooseFile"), filter, title, save ? 1u : 0u, {}});
    Expectation e;
    if (!Take(QStringLiteral("ChooseFile"), title, e) || !e.chosen)
        return false;
    path = e.text;
    return true;
}

void ScriptedUiServices::ExpectChooseFiles(bool chosen, const QStringList& paths)
{
    // The list is packed into one string and split again in ChooseFiles, so a path must not
    // contain a newline itself. Two paths a and b travel as a, newline, b.
    m_expected.push_back(Expectation{QStringLiteral("ChooseFiles"), 0, chosen, paths.join(u'\n'), 0});
}

bool ScriptedUiServices::ChooseFiles(const QString& title, const QString& filter, const QString&,
                                     QStringList& paths)
{
    m_calls.push_back(Call{QStringLiteral("ChooseFiles"), filter, title, 0, {}});
    Expectation e;
    if (!Take(QStringLiteral("ChooseFiles"), title, e) || !e.chosen)
        return false;
    paths = e.text.split(u'\n');
    return true;
}

void ScriptedUiServices::BeginBusy(const QString& text, int delayMs)
{
    // The delay is kept in the style field, where a test can read it back.
    m_calls.push_back(Call{QStringLiteral("BeginBusy"), text, QString(), unsigned(delayMs), {}});
}

void ScriptedUiServices::EndBusy()
{
    m_calls.push_back(Call{QStringLiteral("EndBusy"), QString(), QString(), 0, {}});
}

bool ScriptedUiServices::ChooseImagesPurge(int& criterion)
{
    m_calls.push_back(Call{QStringLiteral("ImagesPurge"), QString(), QString(), 0, {}});
    Expectation e;
    if (!Take(QStringLiteral("ImagesPurge"), QString(), e) || !e.chosen)
        return false;
    criterion = e.answer;
    return true;
}

bool ScriptedUiServices::ChooseColour(COLORREF& colour)
{
    // Records the colour passed in, before the scripted one replaces it below.
    m_calls.push_back(Call{QStringLiteral("ChooseColour"), QString(), QString(), colour, {}});
    Expectation e;
    if (!Take(QStringLiteral("ChooseColour"), QString(), e) || !e.chosen)
        return false;
    colour = e.colour;
    return true;
}

UINT ScriptedUiServices::TrackPopupMenu(const std::vector<MenuItem>& items, int, int, UINT flags)
{
    m_calls.push_back(Call{QStringLiteral("PopupMenu"), QString(), QString(), flags, items});
    Expectation e;
    if (!Take(QStringLiteral("PopupMenu"), QString(), e))
        return 0;
    return UINT(e.answer);
}

void ScriptedUiServices::MessageBeep(unsigned type)
{
    m_calls.push_back(Call{QStringLiteral("Beep"), QString(), QString(), type, {}});
}

bool ScriptedUiServices::OpenDocument(const QString& target)
{
    m_calls.push_back(Call{QStringLiteral("OpenDocument"), target, QString(), 0, {}});
    return true;
}
