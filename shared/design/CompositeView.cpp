/*
 * Turns a layout into a flat list of nodes with pixel frames, and keeps a selection of those nodes
 * usable when the list is built again. Build maps each element's frame to the window and links its
 * node to the root; Resolve later follows those links to find the matching nodes in a newer view.
 * The selection's frames are tracked separately, in the units of the first frame added, and their
 * union is recomputed whenever one joins or leaves a non-empty set.
 */
#include "shared/design/CompositeView.h"

#include "platform/com/ComError.h"

#include <algorithm>

using jvxImage::TJvxFrame;

TJvxFrame MapFrameToDevice(const TJvxFrame& frame, const CompositeMapping& mapping)
{
    const TJvxFrame& layout = mapping.frame;
    TJvxFrame f = frame;
    // Relative positions are fractions of the layout's size: with the layout at x 3 and width 6, a
    // frame x of 0.25 lands at 3 + 0.25 * 6 = 4.5. Rotation needs no mapping and stays from the
    // copy above.
    if (f.units == kUnitRelative && layout.units != kUnitRelative)
    {
        f.units = layout.units;
        f.x = layout.x + frame.x * layout.width;
        f.y = layout.y + frame.y * layout.height;
        f.width = frame.width * layout.width;
        f.height = frame.height * layout.height;
    }
    else
        f = ConvertFrame(f, layout.units);
    // The scale is in layout units per pixel, hence the division; sizes take the scale but not the
    // origins.
    TJvxFrame d;
    d.units = kUnitNone;
    d.x = mapping.deviceOrigin.x + (f.x - mapping.origin.x) / mapping.scale.x;
    d.y = mapping.deviceOrigin.y + (f.y - mapping.origin.y) / mapping.scale.y;
    d.width = f.width / mapping.scale.x;
    d.height = f.height / mapping.scale.y;
    d.rotation = f.rotation;
    return d;
}

std::shared_ptr<CompositeView> CompositeView::Build(jvxImage::IComposite* layout,
                                                    const CompositeMapping& mapping)
{
    auto view = std::make_shared<CompositeView>();
    auto root = std::make_shared<ParseItem>();
    root->image = ComPtr<jvxImage::IComposite>(layout).As<IUnknown>();
    root->frame = mapping.frame;
    root->deviceFrame = FrameFromRect(mapping.bounds, 0);
    root->deviceRect = mapping.bounds;
    // The root goes in first, so the layout's element i ends up at index i + 1.
    view->m_nodes.push_back(root);
    LONG count = 0;
    ComCheck(layout->GetCount(&count));
    view->m_nodes.reserve(static_cast<size_t>(count) + 1);
    for (LONG i = 0; i < count; ++i)
    {
        // Filled through a non-const pointer, then stored as a pointer to const, so holders of a
        // node cannot change it.
        auto node = std::make_shared<ParseItem>();
        node->parent = root;
        ComCheck(layout->GetItem(i, node->image.ReleaseAndGetAddressOf()));
        ComCheck(layout->GetItemFrame(i, &node->frame));
        node->deviceFrame = MapFrameToDevice(node->frame, mapping);
        node->deviceRect = RoundFrameToRect(BoundingFrame(node->deviceFrame));
        view->m_nodes.push_back(std::move(node));
    }
    return view;
}

// Searching from the top means that an object placed twice yields its upper node. The node must
// not be null, as its image is read once the pointers differ.
LONG CompositeView::IndexOf(const ParseItem* node) const
{
    for (LONG i = GetCount() - 1; i >= 0; --i)
    {
        const ParseItem* n = m_nodes[static_cast<size_t>(i)].get();
        if (n == node || CompareComIdentity(n->image.Get(), node->image.Get()) == 0)
            return i;
    }
    return -1;
}

// Compares node pointers, not images: a node of a rebuilt view is not found here until Resolve has
// replaced the old entries.
bool ParseItemList::Contains(const ParseItem* node) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [node](const ParseItemPtr& p) { return p.get() == node; });
}

void ParseItemList::Remove(const ParseItem* node)
{
    const auto found = std::find_if(m_items.begin(), m_items.end(),
                                    [node](const ParseItemPtr& p) { return p.get() == node; });
    if (found != m_items.end())
        m_items.erase(found);
}

namespace
{
bool SameChain(const ParseItem* a, const ParseItem* b)
{
    while (a && b)
    {
        if (a->image.Get() != b->image.Get() && CompareComIdentity(a->image.Get(), b->image.Get()) != 0)
            return false;
        a = a->GetParent();
        b = b->GetParent();
    }
    // Both chains must end together; a chain that is only the beginning of a longer one does not
    // match.
    return !a && !b;
}
} // namespace

bool ParseItemList::Resolve(const CompositeView* view)
{
    if (m_items.empty())
        return false;
    if (!view)
    {
        m_items.clear();
        return true;
    }
    // Collected in selection order, not view order, in a second list because m_items is still
    // being walked. Unlike IndexOf, the search takes the lowest matching index.
    std::vector<ParseItemPtr> resolved;
    resolved.reserve(m_items.size());
    for (const ParseItemPtr& node : m_items)
        for (LONG i = 0; i < view->GetCount(); ++i)
            if (SameChain(view->Item(i).get(), node.get()))
            {
                resolved.push_back(view->Item(i));
                break;
            }
    m_items = std::move(resolved);
    return true;
}

void SelectionFrames::Add(const TJvxFrame& frame)
{
    if (m_frames.empty())
    {
        m_frames.push_back(frame);
        m_union = frame;
        return;
    }
    m_frames.push_back(ConvertFrame(frame, m_union.units));
    Recompute();
}

void SelectionFrames::Remove(const TJvxFrame& frame)
{
    // The same conversion as in Add, so that the exact comparison below meets values computed the
    // same way.
    const TJvxFrame f = ConvertFrame(frame, m_union.units);
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it)
    {
        const TJvxFrame g = ConvertFrame(f, it->units);
        if (g.x == it->x && g.y == it->y && g.width == it->width && g.height == it->height &&
            g.rotation == it->rotation)
        {
            m_frames.erase(it);
            // Resetting the union lets the next frame added choose the units afresh; Recompute
            // would have no frame to start from.
            if (m_frames.empty())
                m_union = TJvxFrame{};
            else
                Recompute();
            return;
        }
    }
}

void SelectionFrames::Clear()
{
    m_frames.clear();
    m_union = TJvxFrame{};
}

// Needs at least one frame, which seeds the bounds so that their initial values never count as
// edges. Frames spanning 1 to 3 and 2 to 5 give 1 to 5.
void SelectionFrames::Recompute()
{
    const LONG units = m_union.units;
    bool first = true;
    FrameBounds all;
    for (const TJvxFrame& frame : m_frames)
    {
        const FrameBounds b = FrameEdges(ConvertFrame(frame, units));
        if (first)
            all = b;
        else
        {
            all.left = std::min(all.left, b.left);
            all.right = std::max(all.right, b.right);
            all.top = std::min(all.top, b.top);
            all.bottom = std::max(all.bottom, b.bottom);
        }
        first = false;
    }
    TJvxFrame u = m_union;
    SetFrameEdges(u, all.left, all.right, all.top, all.bottom);
    m_union = u;
}
