// CDesignEffectsDlg: the modal "Effects" sheet over one effect set: the drop shadow, outer glow,
// inner glow and outline pages chosen from a tree of page captions. Each change a page writes
// into the set is announced through the change callback, so that the caller can show it on the
// elements while the sheet is open; on Cancel the set keeps what was last written, and the
// caller puts the elements back.
#pragma once

#include "shared/design/editor/DesignEffectPpg.h"

#include "shared/controls/TreePropSheet.h"

#include <array>

class CDesignEffectsDlg : public TreePropSheet::CTreePropSheet
{
public:
    /// Called with the user data after every change; may be null.
    using ChangeCallback = void (*)(void*);

    CDesignEffectsDlg(CDesignEffects& effects, QWidget* parent, ChangeCallback changeCallback,
                      void* changeUserData);
    /// Deletes the pages, in page order.
    ~CDesignEffectsDlg() override;

    /// Calls the change callback with the user data, when there is one; what it throws is
    /// reported and the sheet goes on.
    void CallChangeCallback();

    CDesignEffects& Effects() const { return m_effects; }
    /// Page 0 drop shadow, 1 outer glow, 2 inner glow, 3 outline.
    CDesignEffectPpg* Page(int index) const { return m_pages[size_t(index)]; }

private:
    CDesignEffects& m_effects;
    ChangeCallback m_changeCallback;
    void* m_changeUserData;
    std::array<CDesignEffectPpg*, 4> m_pages{};
};

/// Makes the sheet the one that `RunEffectsDialog` shows (its parent the given widget).
void InstallDesignEffectsDialog();
