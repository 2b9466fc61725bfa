/*
 * Builds a tool bar's buttons and icons from resources registered by id in a process-wide map.
 * Registration must come before LoadToolBar, which parses the stored words, makes the actions,
 * cuts the strip into the picture lists and hands the pictures to the actions as icons. The lists
 * are indexed by button position with separators left out. A triggered action ends in OnButton,
 * which calls the handler and then sends the command message.
 */
#include "shared/controls/AlphaToolBar.h"

#include "shared/controls/AlphaToolBarPictures.h"
#include "shared/window/Wnd.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>

#include <map>

namespace
{
struct Resource
{
    QByteArray toolBar;
    QImage pictures;
};

// The map is built on the first call, so registration from another file's static initialiser works
// whatever the order.
std::map<UINT, Resource>& Resources()
{
    static std::map<UINT, Resource> resources;
    return resources;
}

// `index` counts 16-bit words, low byte first: bytes 2C 01 give 0x2C | 0x100 = 300. The caller
// must have checked the size.
int Word(const QByteArray& bytes, int index)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    return data[2 * index] | (data[2 * index + 1] << 8);
}

// The stored form: version, width, height, count, then the ids; false for a short record.
bool ParseToolBar(const QByteArray& bytes, int& width, int& height, std::vector<UINT>& ids)
{
    if (bytes.size() < 8)
        return false;
    width = Word(bytes, 1);
    height = Word(bytes, 2);
    const int count = Word(bytes, 3);
    // Three ids need 8 + 6 = 14 bytes; extra bytes at the end are accepted.
    if (bytes.size() < 8 + 2 * count || width <= 0 || height <= 0)
        return false;
    ids.clear();
    for (int i = 0; i < count; ++i)
        ids.push_back(UINT(Word(bytes, 4 + i)));
    return true;
}
} // namespace

void CAlphaToolBar::RegisterResource(UINT id, const QByteArray& toolBar, const QImage& pictures)
{
    Resources()[id] = Resource{toolBar, pictures};
}

namespace
{
std::map<UINT, QString>& ToolTips()
{
    static std::map<UINT, QString> tips;
    return tips;
}
} // namespace

void CAlphaToolBar::RegisterToolTip(UINT command, const QString& tip)
{
    // SetButtons reads the tip while it makes the action, so a tip registered later reaches a bar
    // at its next load.
    ToolTips()[command] = tip;
}

QByteArray CAlphaToolBar::MakeToolBarResource(int width, int height, const std::vector<UINT>& ids)
{
    QByteArray bytes;
    const auto put = [&bytes](int value)
    {
        bytes.append(char(value & 0xFF));
        bytes.append(char((value >> 8) & 0xFF));
    };
    put(1);
    put(width);
    put(height);
    put(int(ids.size()));
    for (UINT id : ids)
        put(int(id));
    return bytes;
}

CAlphaToolBar::CAlphaToolBar(QWidget* parent) : QToolBar(parent) {}

void CAlphaToolBar::Clear()
{
    m_normal.clear();
    m_hot.clear();
    m_disabled.clear();
    m_hotCreated = false;
}

BOOL CAlphaToolBar::LoadToolBar(UINT id, int mode)
{
    const auto it = Resources().find(id);
    if (it == Resources().end())
        return FALSE;
    int width = 0;
    int height = 0;
    std::vector<UINT> ids;
    if (!ParseToolBar(it->second.toolBar, width, height, ids))
        return FALSE;
    // The buttons are made before the pictures are tried, so a failure below leaves them in place
    // with empty icons.
    SetButtons(ids);
    setIconSize(QSize(width, height));
    for (QAction* action : actions())
        if (QWidget* button = widgetForAction(action); button && !action->isSeparator())
            button->setFixedSize(width + 8, height + 7);
    // CreateImageLists must go first: LoadImages cuts the strip by the width, height and depth it
    // stores.
    if (!CreateImageLists(width, height, mode, int(ids.size())) || !LoadImages(id))
    {
        Clear();
        GiveImages();
        return FALSE;
    }
    GiveImages();
    return TRUE;
}

BOOL CAlphaToolBar::CreateImageLists(int width, int height, int mode, int count)
{
    Clear();
    if (width <= 0 || height <= 0 || count < 0)
        return FALSE;
    // The toolkit always draws pictures with alpha: the depth of the newer common controls.
    m_depth = mode == 1 ? 32 : 4;
    m_hotCreated = mode == 1;
    m_width = width;
    m_height = height;
    m_count = count;
    return TRUE;
}

BOOL CAlphaToolBar::LoadImages(UINT id)
{
    const auto it = Resources().find(id);
    if (it == Resources().end() || it->second.pictures.isNull() || m_width <= 0)
        return FALSE;
    const QImage& strip = it->second.pictures;
    const bool alpha = m_depth == 32 && strip.hasAlphaChannel();
    const bool masked = !alpha;
    // Whole pictures count: a strip 100 wide with 16-wide pictures gives 6, and the last 4 columns
    // are ignored.
    const int pictures = strip.width() / m_width;
    if (pictures <= 0 || strip.height() < m_height)
        return FALSE;
    for (int i = 0; i < pictures; ++i)
    {
        const QImage normal = strip.copy(i * m_width, 0, m_width, m_height);
        const QImage picture = alpha ? normal.convertToFormat(QImage::Format_ARGB32)
                                     : normal.convertToFormat(QImage::Format_RGB32);
        m_normal.push_back(masked ? alphatoolbar::ApplyMask(picture) : picture);
        if (m_depth == 4 || !m_hotCreated)
            continue;
        // Both are derived from the picture before ApplyMask, while its mask-colour pixels can
        // still be recognised and left alone; the mask is then applied to each result.
        const QImage disabled = alphatoolbar::MakeDisabledPicture(picture, masked);
        const QImage hot = alphatoolbar::MakeHotPicture(picture, masked);
        m_disabled.push_back(masked ? alphatoolbar::ApplyMask(disabled) : disabled);
        m_hot.push_back(masked ? alphatoolbar::ApplyMask(hot) : hot);
    }
    return TRUE;
}

void CAlphaToolBar::SetButtons(const std::vector<UINT>& ids)
{
    clear();
    m_ids = ids;
    for (UINT id : ids)
    {
        if (id == 0)
        {
            addSeparator();
            continue;
        }
        QAction* action = addAction(QString());
        action->setObjectName(QStringLiteral("command%1").arg(id));
        action->setData(id);
        if (const auto tip = ToolTips().find(id); tip != ToolTips().end())
            action->setToolTip(tip->second);
        connect(action, &QAction::triggered, this, [this, id] { OnButton(id); });
    }
}

void CAlphaToolBar::GiveImages()
{
    // Separators take no picture: ids {100, 0, 101} use pictures 0 and 1. A button beyond the end
    // of the strip gets an empty icon.
    size_t picture = 0;
    for (QAction* action : actions())
    {
        if (action->isSeparator())
            continue;
        QIcon icon;
        if (picture < m_normal.size())
        {
            icon.addPixmap(QPixmap::fromImage(m_normal[picture]), QIcon::Normal);
            if (picture < m_hot.size())
                icon.addPixmap(QPixmap::fromImage(m_hot[picture]), QIcon::Active);
            if (picture < m_disabled.size())
                icon.addPixmap(QPixmap::fromImage(m_disabled[picture]), QIcon::Disabled);
        }
        action->setIcon(icon);
        ++picture;
    }
}

QAction* CAlphaToolBar::ActionOf(UINT id) const
{
    // A separator has no data and would match id 0, hence its own test. With duplicate ids the
    // first button wins.
    for (QAction* action : actions())
        if (!action->isSeparator() && action->data().toUInt() == id)
            return action;
    return nullptr;
}

void CAlphaToolBar::OnButton(UINT id)
{
    // The handler runs before the message is sent and must not destroy the tool bar, whose members
    // are read afterwards.
    if (m_handler)
        m_handler(id);
    if (QWidget* owner = m_owner ? m_owner : parentWidget())
        SendMessage(owner, WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
}
