// The parsed view of a layout that the canvas works on: one node for the layout itself (the root)
// and one per direct element, in the layout's order (a higher index lies above a lower one), each
// with its frame in its own units and in window pixels; the selection list of nodes with its
// re-resolution against a rebuilt view; and the selection's frames with their union.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/FrameGeometry.h"
#include "platform/engine/IComposite.h"

#include <memory>
#include <vector>

/// One node of the view. A node keeps its parent (and so every ancestor) alive.
struct ParseItem
{
    std::shared_ptr<const ParseItem> parent; ///< null for the root
    ComPtr<IUnknown> image;                  ///< the element; for the root, the layout
    jvxImage::TJvxFrame frame;               ///< in the element's own units
    jvxImage::TJvxFrame deviceFrame;         ///< in window pixels (units 0)
    RECT deviceRect{};                       ///< RoundFrameToRect (BoundingFrame (deviceFrame))

    const ParseItem* GetParent() const { return parent.get(); }
    IUnknown* GetImage() const { return image.Get(); }
};
using ParseItemPtr = std::shared_ptr<const ParseItem>;

/// The nodes of a layout under a mapping: node 0 the root, then the direct elements.
class CompositeView
{
public:
    /// The view of `layout` shown under `mapping` (BuildMapping made it): the root's frame is the
    /// mapping's frame, each element's device frame its frame mapped to pixels.
    static std::shared_ptr<CompositeView> Build(jvxImage::IComposite* layout,
                                                const CompositeMapping& mapping);

    LONG GetCount() const { return static_cast<LONG>(m_nodes.size()); }
    const ParseItemPtr& Item(LONG index) const { return m_nodes[static_cast<size_t>(index)]; }
    void RemoveAt(LONG index) { m_nodes.erase(m_nodes.begin() + index); }
    /// The node whose image is the object (same pointer or COM identity), highest index first;
    /// -1 when none.
    LONG IndexOf(const ParseItem* node) const;

private:
    std::vector<ParseItemPtr> m_nodes;
};

/// The frame in window pixels of an element frame of a layout under the mapping: converted to
/// the layout's units (a relative frame measured from the layout's centre in fractions of its
/// size), then mapped.
jvxImage::TJvxFrame MapFrameToDevice(const jvxImage::TJvxFrame& frame, const CompositeMapping& mapping);

/// The selection: nodes in the order they were selected.
class ParseItemList
{
public:
    void Add(const ParseItemPtr& node) { m_items.push_back(node); }
    bool Contains(const ParseItem* node) const;
    void Remove(const ParseItem* node);
    void RemoveAt(size_t index) { m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index)); }
    void RemoveAll() { m_items.clear(); }
    size_t GetCount() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    const ParseItemPtr& operator[](size_t index) const { return m_items[index]; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    /// Replaces each node by the first node of the view with the same chain of images up to the
    /// root, and drops nodes without one; without a view the list is emptied. False only for an
    /// empty list.
    bool Resolve(const CompositeView* view);

private:
    std::vector<ParseItemPtr> m_items;
};

/// The frames of the selected elements and the frame whose bounds enclose them all.
class SelectionFrames
{
public:
    void Add(const jvxImage::TJvxFrame& frame);
    /// Removes the first entry equal to the frame (compared in each entry's units).
    void Remove(const jvxImage::TJvxFrame& frame);
    void Clear();
    const std::vector<jvxImage::TJvxFrame>& Frames() const { return m_frames; }
    /// The default frame when empty.
    const jvxImage::TJvxFrame& Union() const { return m_union; }

private:
    void Recompute();

    std::vector<jvxImage::TJvxFrame> m_frames;
    jvxImage::TJvxFrame m_union;
};
