// CAlphaToolBar: the tool bar of the mode frames and views over QToolBar. It reads a tool-bar
// resource (version, button width and height, item count, then one command id per item, 0 for
// a separator; 16-bit little-endian words) and the picture strip of the same id, and derives the
// hot (mouse-over) and disabled pictures itself, so one picture strip per tool bar suffices.
// 32-bit pictures keep their alpha channel; 24-bit pictures use the grey mask colour.
//
// A click on a button sends WM_COMMAND with its command id to the owner (SetOwner, else the
// parent) when that window takes messages, and calls the command handler when one is set.
#pragma once

#include "shared/window/WinDefs.h"

#include <QByteArray>
#include <QImage>
#include <QToolBar>

#include <functional>
#include <vector>

class CAlphaToolBar : public QToolBar
{
public:
    /// The resource of a tool bar: its bytes (RT_TOOLBAR) and its picture strip.
    static void RegisterResource(UINT id, const QByteArray& toolBar, const QImage& pictures);
    /// The tool tip of a command's button on every tool bar (the prompt string's tip part).
    static void RegisterToolTip(UINT command, const QString& tip);
    /// The bytes of a tool-bar resource in its stored form.
    static QByteArray MakeToolBarResource(int width, int height, const std::vector<UINT>& ids);

    explicit CAlphaToolBar(QWidget* parent = nullptr);

    /// Loads the resource `id`: buttons, sizes and the three picture lists. Every caller passes
    /// mode 1. FALSE (and no pictures) when the resource or its pictures are missing or bad.
    BOOL LoadToolBar(UINT id, int mode = 1);
    /// Empties the three lists and makes them for `count` pictures of `width` x `height`: mode 1
    /// makes all three at depth 32, any other mode only the normal list at depth 4.
    BOOL CreateImageLists(int width, int height, int mode, int count);
    /// Fills the lists from the picture strip `id`.
    BOOL LoadImages(UINT id);

    int ColourDepth() const { return m_depth; }
    const std::vector<QImage>& NormalImages() const { return m_normal; }
    const std::vector<QImage>& HotImages() const { return m_hot; }
    const std::vector<QImage>& DisabledImages() const { return m_disabled; }
    /// The command ids of the buttons in order, 0 for separators.
    const std::vector<UINT>& ButtonIds() const { return m_ids; }
    /// The action of a command id, or null.
    QAction* ActionOf(UINT id) const;

    void SetOwner(QWidget* owner) { m_owner = owner; }
    void SetCommandHandler(std::function<void(UINT id)> handler) { m_handler = std::move(handler); }

private:
    void Clear();
    void SetButtons(const std::vector<UINT>& ids);
    void GiveImages();
    void OnButton(UINT id);

    std::vector<QImage> m_normal;
    std::vector<QImage> m_hot;
    std::vector<QImage> m_disabled;
    bool m_hotCreated = false;
    int m_depth = 0;
    int m_width = 0;
    int m_height = 0;
    int m_count = 0;
    std::vector<UINT> m_ids;
    QWidget* m_owner = nullptr;
    std::function<void(UINT)> m_handler;
};
