// CDetailsDataView: the right-hand pane of the Details mode: the search line, the tabs and the
// grid pages they switch. CDetailsDataView::CPage is the interface every grid page offers the
// view and the Details mode frame.
#pragma once

#include "plenwick/document/ObjectID.h"
#include "shared/foundation/EventSink.h"
#include "shared/window/Commands.h"
#include "shared/window/Wnd.h"

#include <QWidget>

#include <vector>

class CTheDocument;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabBar;
class QToolButton;

class CDetailsDataView : public QWidget, public CommandTarget, public EventSink
{
public:
    /// A grid page of the view: a child window that fills the tab area.
    class CPage : public Wnd, public CommandTarget
    {
    public:
        using Wnd::Wnd;
        /// Creates the page window (child of the view, `id`), its grid and icons, and connects
        /// the page to the application's and the document's events.
        virtual BOOL Create(CDetailsDataView* view, UINT id) = 0;
        /// Applies the image-column refresh that a match move deferred.
        virtual void RefreshPending() = 0;
        virtual void ShowAll() = 0;
        virtual void ShowNone() = 0;
        virtual void ShowUnallocated() = 0;
        virtual void ShowFolder(const ObjectID& folder) = 0;
        virtual void ShowFamily(const ObjectID& family) = 0;
        /// Selects the object's row and scrolls it into view.
        virtual void SelectObject(const ObjectID& id) = 0;
        /// Starts the search filter with `text`.
        virtual void SetSearchText(const QString& text) = 0;
        virtual void SetCustomerText(const QString& text) = 0;

        /// The page of the current tab is active.
        bool IsActivePage() const { return m_active; }
        void SetActiveFlag(bool active) { m_active = active; }
        /// Told after the flag changed; nothing on the grid pages.
        virtual void SetActive(bool) {}

    private:
        bool m_active = false;
    };

    explicit CDetailsDataView(CTheDocument& document, QWidget* parent = nullptr);
    ~CDetailsDataView() override;

    /// The size of the view's form (dialog template 516, 259 by 213 dialog units) in pixels.
    static QSize FormSize();

    /// Makes the search line, the tabs, the pages (subjects 1, families 2, folders 3) and the
    /// customer panel; false when the subjects page could not be made.
    bool Create();

    CTheDocument& GetDocument() const { return m_document; }
    /// The Details mode is shown.
    bool IsActive() const { return m_active; }
    void SetActive(bool active);

    const std::vector<CPage*>& Pages() const { return m_pages; }
    CPage* CurrentPage() const;
    QLineEdit* SearchEdit() const { return m_search; }
    QTabBar* Tabs() const { return m_tabs; }
    /// Selects a tab (0 subjects, 1 families, 2 folders).
    void SelectTab(int tab);
    /// The view is smaller than its form allows: every control and page is hidden and
    /// "Enlarge to view contents." is drawn instead.
    bool IsTooSmall() const { return m_tooSmall; }
    QPushButton* CustomerButton(int id) const; // 4312 Edit, 4313 Clear, 4314 New

    /// Sends the search text to every page, in list order.
    void OnSearchChanged(const QString& text);
    /// The page of the current tab first, then the others in list order.
    bool OnCmdMsg(UINT id, CCmdUI* update) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    int OnEvent(EventSource* source, const Event* event) override;

private:
    void OnTabChanged(int tab);
    void LayoutPages();
    void UpdateCustomerButtons();

    CTheDocument& m_document;
    bool m_active = false;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    QTabBar* m_tabs = nullptr;
    QWidget* m_pageArea = nullptr;
    QWidget* m_controls = nullptr;
    QGroupBox* m_customer = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_clearCustomer = nullptr;
    QString m_customerKey;
    bool m_tooSmall = false;
    std::vector<CPage*> m_pages;
};
