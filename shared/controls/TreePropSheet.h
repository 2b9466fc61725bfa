// The tree property sheet: a property sheet whose pages are chosen from a tree at its left,
// built from the page titles ("::" separates the levels), with a frame around the current page
// that shows a caption bar and, for a heading item without a page, a message.
#pragma once

#include "shared/controls/TreePropSheetPath.h"
#include "shared/window/PropertySheet.h"
#include "shared/window/Wnd.h"

#include <QIcon>
#include <QString>

class QStackedLayout;
class QTreeWidget;
class QTreeWidgetItem;

namespace TreePropSheet
{

/// The frame drawn around the current page: a caption bar and a message area.
class CPropPageFrame
{
public:
    virtual ~CPropPageFrame();
    virtual BOOL CreateFrame(DWORD style, const RECT& rect, QWidget* parent, UINT id) = 0;
    virtual Wnd* FrameWindow() = 0;
    virtual void EnableCaption(BOOL enable);
    BOOL IsCaptionEnabled() const { return m_bShowCaption; }
    virtual void SetCaptionBarHeight(int height);
    int GetCaptionBarHeight() const { return m_nCaptionHeight; }
    virtual void SetCaptionText(const QString& text, const QIcon& icon = QIcon());
    const QString& GetCaptionText() const { return m_strCaption; }
    virtual void SetMessageText(const QString& text);
    const QString& GetMessageText() const { return m_strMsg; }
    virtual void SetMessageFormat(UINT format);
    UINT GetMessageFormat() const { return m_dwMsgFormat; }
    virtual void Paint(CDC* dc);
    virtual RECT MessageRect();
    virtual void PaintMessage(CDC* dc, RECT rect, const QString& text, UINT format);
    virtual RECT CaptionRect();
    virtual void PaintCaption(CDC* dc, RECT rect, const QString& text, const QIcon& icon);

protected:
    void InvalidateCaption();
    void InvalidateMessage();

    BOOL m_bShowCaption = FALSE;
    int m_nCaptionHeight = 0;
    QString m_strCaption;
    QIcon m_hCaptionIcon;
    QString m_strMsg;
    UINT m_dwMsgFormat = DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_SINGLELINE;
};

/// The frame's window, with a gradient caption.
class CPropPageFrameDefault : public Wnd, public CPropPageFrame
{
public:
    CPropPageFrameDefault();
    ~CPropPageFrameDefault() override;
    BOOL CreateFrame(DWORD style, const RECT& rect, QWidget* parent, UINT id) override;
    Wnd* FrameWindow() override { return this; }
    void SetCaptionText(const QString& text, const QIcon& icon = QIcon()) override;
    RECT MessageRect() override;
    void PaintCaption(CDC* dc, RECT rect, const QString& text, const QIcon& icon) override;

protected:
    void OnPaint() override;

private:
    QIcon m_images; // the caption icon, when it could be read
};

class CTreePropSheet : public CPropertySheet
{
public:
    static constexpr int TreeId = 0x7EEE;
    static constexpr int FrameId = 0xFFFF;

    explicit CTreePropSheet(const QString& caption, QWidget* parent = nullptr, bool withApply = true);
    ~CTreePropSheet() override;

    /// FALSE once the window exists; else stores the tree mode and, with it, the two flags.
    BOOL EnableTreeNavigation(BOOL treeMode, BOOL pageCaption = FALSE, BOOL treeImages = FALSE);
    /// The message shown for a heading item: a format with one "%s", the item's text.
    void SetEmptyPageText(const QString& text) { m_strEmptyPageMessage = text; }
    const QString& GetEmptyPageText() const { return m_strEmptyPageMessage; }
    void SetTreeWidth(int width) { m_nPageTreeWidth = width; }
    int GetTreeWidth() const { return m_nPageTreeWidth; }
    /// The icons of heading items and of pages without an icon (tree images only).
    void SetTreeDefaultImages(const QIcon& heading, const QIcon& page);

    QTreeWidget* GetPageTree() const { return m_pwndPageTree; }
    CPropPageFrame* GetFrame() const { return m_pFrame; }
    /// True while no page is shown (a heading item is selected).
    bool IsPageHidden() const;

    /// Next and previous page in tree order (Ctrl+Tab, Ctrl+Shift+Tab).
    void SelectNextPage(bool forward);

protected:
    virtual QString FormatHeadingText(const QString& format, const QString& text);
    virtual QTreeWidget* NewPageTree();
    virtual CPropPageFrame* NewPageFrame();

    void OnInitDialog() override;
    void OnPagesChanged() override;
    void OnActivePageChanged() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RefillPageTree();
    void SelectActivePageItem();
    void OnSelectionChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    bool KillActiveCurrentPage();
    void UpdateCaption();
    void ShowPage(QWidget* page);

    BOOL m_bTreeViewMode = TRUE;
    QTreeWidget* m_pwndPageTree = nullptr;
    CPropPageFrame* m_pFrame = nullptr;
    BOOL m_bPageTreeSelChangedActive = FALSE;
    BOOL m_bPageCaption = FALSE;
    BOOL m_bTreeImages = FALSE;
    QIcon m_headingImage;
    QIcon m_pageImage;
    bool m_hasDefaultImages = false;
    QString m_strEmptyPageMessage;
    int m_nPageTreeWidth = 150;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_emptyPage = nullptr;
    bool m_created = false;
};

} // namespace TreePropSheet
