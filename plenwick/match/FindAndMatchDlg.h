// CFindAndMatchDlg: the find-and-match bar of the Match mode. The user finds the match rows of a
// subject, folder or family typed into an edit (with a type-ahead pick list), finds an image's
// row by its number or tag, and matches the row selected in the match view with a subject,
// folder, family or miscellaneous text, or with a subject whose barcode is scanned. The bar never
// reads the view: it asks with MatchSelectionRequestEvent and shows rows with MatchSelectEvent.
#pragma once

#include "plenwick/document/ObjectID.h"
#include "plenwick/match/ObjectLookup.h"
#include "shared/controls/Active.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Commands.h"
#include "shared/window/Wnd.h"

#include <QWidget>

#include <functional>
#include <memory>

class CTheDocument;
class EventSource;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace FindAndMatchCommandId
{
constexpr UINT FindNext = 33725;
constexpr UINT FindPrevious = 33726;
constexpr UINT FindSubject = 33724;
constexpr UINT FindFolder = 33723;
constexpr UINT FindFamily = 33731;
constexpr UINT MatchSubject = 33717;
constexpr UINT MatchFolder = 33716;
constexpr UINT MatchFamily = 33730;
constexpr UINT MatchMisc = 33714;
constexpr UINT ChangeMisc = 33715;
} // namespace FindAndMatchCommandId

class CFindAndMatchDlg : public QWidget, public CActive, public EventSink, public MessageTarget
{
public:
    /// `application` is the program's event source (barcodes); it may be null.
    CFindAndMatchDlg(CTheDocument& document, EventSource* application, QWidget* parent = nullptr)
        : CFindAndMatchDlg(document, application, parent, true)
    {
    }
    ~CFindAndMatchDlg() override;

    /// Builds the bar's controls, connects it to its event sources and enters the no-job state
    /// (or the job set-up when a job is open already).
    bool Create();

    /// The bar's commands: with `update` null carries the command out; true when it is one of
    /// the bar's.
    bool OnCmdMsg(UINT id, CCmdUI* update);
    int OnEvent(EventSource* source, const Event* event) override;
    /// The via lists' notifications (the user picked a value).
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The finds and matches of the Part, by kind.
    void FindObject(LookupKind kind);
    void MatchObject(LookupKind kind);
    void FindImage();
    void MatchWithMisc();
    void ChangeMisc();
    void MatchSelectedWithSubject(const ObjectID& subject);

    ObjectLookup& Lookup(LookupKind kind) const;
    QLineEdit* FindEdit(LookupKind kind) const;
    /// The match edit of the kind; null in the image find bar.
    QLineEdit* MatchEdit(LookupKind kind) const;
    QLineEdit* ImageEdit() const { return m_imageEdit; }
    QRadioButton* ImageByTag() const { return m_byTag; }
    const ObjectIDList& Results() const { return m_results; }
    int ResultIndex() const { return m_resultIndex; }
    bool IsJobOpen() const { return m_jobOpen; }

    /// The failure beep of the matches and barcodes: after a 200 ms pause (replaceable by tests).
    void SetDelayedBeep(std::function<void()> beep) { m_delayedBeep = std::move(beep); }
    /// The text dialog of the miscellaneous matches (replaceable by tests): false when cancelled.
    void SetMiscTextPrompt(std::function<bool(QString& text)> prompt) { m_miscPrompt = std::move(prompt); }

protected:
    /// `matching` false makes the find half alone: the image find bar of the Images mode.
    CFindAndMatchDlg(CTheDocument& document, EventSource* application, QWidget* parent, bool matching);
    bool eventFilter(QObject* watched, QEvent* event) override;
    /// The bar moving, docking or floating hides the pick lists (they would stay behind).
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void HidePickLists();
    void NoJobState();
    void JobSetUp();
    void ViaChanged(LookupKind kind);
    void EnableEdits(LookupKind kind);
    void EnableMatchEdits();
    void SelectResult(int index);
    bool RequestSelection(ObjectID& row);
    void DelayedBeep();
    void FocusEdit(QLineEdit* edit, LookupKind kind);
    void PickClicked(LookupKind kind);
    bool PromptMiscText(QString& text);
    LookupKind KindOfEdit(const QObject* edit, bool* find, bool* match) const;

    void FindSubjectRows(const ObjectID& subject);

    CTheDocument& m_document;
    EventSource* m_application;
    const bool m_matching;
    std::unique_ptr<ObjectLookup> m_lookups[3];
    QLineEdit* m_findEdits[3] = {};
    QLineEdit* m_matchEdits[3] = {};
    QLineEdit* m_imageEdit = nullptr;
    QRadioButton* m_byNumber = nullptr;
    QRadioButton* m_byTag = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_previous = nullptr;
    bool m_jobOpen = false;
    ObjectIDList m_results;
    int m_resultIndex = -1;
    std::function<void()> m_delayedBeep;
    std::function<bool(QString&)> m_miscPrompt;
};

/// CImageFindDlg: the find bar of the Images mode, the find half of the find-and-match bar: it
/// finds the match rows of a subject, folder, family or image and announces them; a scanned
/// subject ID finds that subject's rows instead of matching.
class CImageFindDlg : public CFindAndMatchDlg
{
public:
    CImageFindDlg(CTheDocument& document, EventSource* application, QWidget* parent = nullptr)
        : CFindAndMatchDlg(document, application, parent, false)
    {
    }
};
