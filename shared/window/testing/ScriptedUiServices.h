// ScriptedUiServices: the user-interface services of the tests. Every modal call is recorded
// and answered from the script in order; a call the script does not expect fails the test (a
// real modal window would block the offscreen platform for ever).
#pragma once

#include "shared/foundation/UiServices.h"

#include <QString>

#include <deque>
#include <vector>

class ScriptedUiServices : public UiServices
{
public:
    struct Call
    {
        QString kind; // "MessageBox", "BrowseForFolder", "ChooseFile", "ChooseColour", "PopupMenu",
                      // "ImagesPurge", "Beep", "BeginBusy", "EndBusy",
                      // "OpenDocument"
        QString text; // the message, title or filter
        QString caption;
        unsigned style = 0; // MB_ style, file save flag, popup flags or beep type
        std::vector<MenuItem> menu;
        QString details; // a message box's details
    };

    ~ScriptedUiServices() override;

    /// The next message box answers `answer`; with `textContains`, its text must contain it.
    void ExpectMessageBox(int answer, const QString& textContains = QString());
    void ExpectBrowseForFolder(bool chosen, const QString& folder = QString());
    void ExpectChooseFile(bool chosen, const QString& path = QString());
    /// The next ChooseFiles answers the paths (recorded as "ChooseFiles").
    void ExpectChooseFiles(bool chosen, const QStringList& paths = QStringList());
    void ExpectChooseColour(bool chosen, COLORREF colour = 0);
    void ExpectPopupMenu(UINT answer);
    void ExpectImagesPurge(bool chosen, int criterion = 0);

    const std::vector<Call>& Calls() const { return m_calls; }
    /// The calls of one kind.
    std::vector<Call> CallsOf(const QString& kind) const;
    /// Fails the test for every expected call that did not come; clears the script.
    void Verify();

    int MessageBox(const QString& text, const QString& caption, unsigned style) override;
    /// Recorded as "MessageBox" with its details.
    int MessageBoxWithDetails(const QString& text, const QString& details, const QString& caption,
                              unsigned style) override;
    bool BrowseForFolder(const QString& title, const QString& initialFolder, QString& chosen) override;
    bool ChooseFile(bool save, const QString& title, const QString& filter, const QString& defaultExtension,
                    QString& path) override;
    bool ChooseFiles(const QString& title, const QString& filter, const QString& folder,
                     QStringList& paths) override;
    void BeginBusy(const QString& text, int delayMs) override;
    void EndBusy() override;
    bool ChooseImagesPurge(int& criterion) override;
    bool ChooseColour(COLORREF& colour) override;
    UINT TrackPopupMenu(const std::vector<MenuItem>& items, int x, int y, UINT flags) override;
    void MessageBeep(unsigned type) override;
    /// Recorded as "OpenDocument" with the target; answers true (nothing modal is shown).
    bool OpenDocument(const QString& target) override;

private:
    struct Expectation
    {
        QString kind;
        int answer = 0;
        bool chosen = false;
        QString text;
        COLORREF colour = 0;
    };
    /// The next expectation, which must be of `kind`; false (and a test failure) otherwise.
    bool Take(const QString& kind, const QString& text, Expectation& out);

    std::deque<Expectation> m_expected;
    std::vector<Call> m_calls;
};
