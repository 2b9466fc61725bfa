// CDesignClipboard: the design view's own clipboard of copied elements (the system clipboard is
// not used). Frames in absolute or abstract units are kept as fractions of the layout they came
// from, so that a paste into a layout of another size keeps their proportions.
#pragma once

#include "platform/com/Unknown.h"
#include "platform/engine/IComposite.h"

#include <vector>

class CDesignClipboard
{
public:
    void Clear();
    /// Keeps independent copies of the layout's elements at the indices, in that order, with
    /// their normalised frames.
    void Copy(jvxImage::IComposite* layout, const std::vector<LONG>& indices);
    /// Inserts a new independent copy of every kept element at the end of the layout, frames
    /// scaled to its size; gives the number inserted.
    int Paste(jvxImage::IComposite* target) const;

    bool IsEmpty() const { return m_items.empty(); }
    size_t Count() const { return m_items.size(); }
    const jvxImage::TJvxFrame& Frame(size_t i) const { return m_items[i].frame; }

private:
    struct Item
    {
        ComPtr<jvxImage::IComposite> holder; ///< a one-element layout holding the copy and its effects
        jvxImage::TJvxFrame frame;
    };
    std::vector<Item> m_items;
};
