// Property sheets over QDialog: pages in a tab widget with OK, Cancel and Apply. A page may
// refuse to be left (OnKillActive false); OK asks the active page first, then every page's
// OnOK; Apply runs OnApply on the pages with changes.
#pragma once

#include "shared/window/WinDefs.h"

#include <QDialog>
#include <QString>
#include <QWidget>

#include <vector>

class QDialogButtonBox;
class QPushButton;
class QTabWidget;

class CPropertySheet;

class CPropertyPage : public QWidget
{
public:
    explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr);

    /// The page is about to be shown; false keeps the sheet where it was.
    virtual BOOL OnSetActive();
    /// The page is about to be left (or OK was chosen); false keeps it.
    virtual BOOL OnKillActive();
    virtual void OnOK();
    virtual void OnCancel();
    /// Apply or OK: stores the page's changes; false keeps the sheet open.
    virtual BOOL OnApply();
    /// Marks the page changed (Apply becomes enabled) or not.
    void SetModified(BOOL changed = TRUE);
    bool IsModified() const { return m_modified; }
    CPropertySheet* GetParentSheet() const { return m_sheet; }

private:
    friend class CPropertySheet;
    CPropertySheet* m_sheet = nullptr;
    bool m_modified = false;
};

class CPropertySheet : public QDialog
{
public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr, bool withApply = true);

    /// Adds a page (not owned; it must outlive the sheet's use of it).
    void AddPage(CPropertyPage* page);
    /// Takes page `index` out of the sheet (not deleted); the next page becomes active when it
    /// was the active one.
    void RemovePage(int index);
    int GetPageIndex(const CPropertyPage* page) const;
    int GetPageCount() const { return int(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const { return m_active; }
    /// Leaves the active page (unless it refuses) and shows page `index`; false when refused.
    bool SetActivePage(int index);
    /// The same as choosing OK: the active page's OnKillActive, then every page's OnOK and
    /// OnApply; false (and the sheet open) when a page refuses.
    bool PressOK();
    void PressCancel();
    /// The Apply button: OnKillActive of the active page, then OnApply of the changed pages.
    bool PressApply();
    QPushButton* ApplyButton() const;

    void PageChanged();

protected:
    /// Called once, when the sheet is first shown (the dialog's initialisation).
    virtual void OnInitDialog();
    /// After pages were added or removed, and after the active page changed.
    virtual void OnPagesChanged();
    virtual void OnActivePageChanged();
    /// The tab control that shows the pages.
    QTabWidget* TabControl() const { return m_tabs; }
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* m_tabs;
    QDialogButtonBox* m_buttons;
    std::vector<CPropertyPage*> m_pages;
    int m_active = -1;
    bool m_switching = false;
    bool m_initialised = false;
};
