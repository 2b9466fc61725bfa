// CDragDropTarget: lets a class that has its window base already accept drag and drop on one
// of its windows (often a child control). The class overrides the five drop operations and
// registers the window; a nested Qt event filter turns the window's drag events into them.
#pragma once

#include "shared/window/WinDefs.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

class QMimeData;

using DROPEFFECT = DWORD;
constexpr DROPEFFECT DROPEFFECT_NONE = 0;
constexpr DROPEFFECT DROPEFFECT_COPY = 1;
constexpr DROPEFFECT DROPEFFECT_MOVE = 2;
constexpr DROPEFFECT DROPEFFECT_LINK = 4;
constexpr DROPEFFECT DROPEFFECT_SCROLL = 0x80000000;
constexpr DWORD MK_ALT = 0x0020;

/// The data offered by a drag, by clipboard format.
class COleDataObject
{
public:
    explicit COleDataObject(const QMimeData* data) : m_data(data) {}
    BOOL IsDataAvailable(UINT format) const;
    QByteArray GetData(UINT format) const;
    const QMimeData* MimeData() const { return m_data; }

private:
    const QMimeData* m_data;
};

class CDragDropTarget
{
public:
    CDragDropTarget();
    virtual ~CDragDropTarget();
    CDragDropTarget(const CDragDropTarget&) = delete;
    CDragDropTarget& operator=(const CDragDropTarget&) = delete;

    virtual BOOL OnDrop(QWidget* window, COleDataObject* data, DROPEFFECT effect, POINT point);
    virtual DROPEFFECT OnDragEnter(QWidget* window, COleDataObject* data, DWORD keyState, POINT point);
    virtual void OnDragLeave(QWidget* window);
    virtual DROPEFFECT OnDragOver(QWidget* window, COleDataObject* data, DWORD keyState, POINT point);
    virtual DROPEFFECT OnDragScroll(QWidget* window, DWORD keyState, POINT point);

    /// Makes `window` the drop target, once: after a registration that succeeded, later calls
    /// (for this or another window) change nothing; after one that failed, the next tries again.
    void Register(QWidget* window);
    bool IsRegistered() const { return m_registered; }

    /// Receives the window's drag events and hands each to the owner unchanged.
    class CMyOleDropTarget : public QObject
    {
    public:
        explicit CMyOleDropTarget(CDragDropTarget* owner) : m_owner(owner) {}
        bool Register(QWidget* window);
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        CDragDropTarget* m_owner;
        QPointer<QWidget> m_window;
        DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
    };

private:
    CMyOleDropTarget m_dropTarget;
    bool m_registered = false;
};
