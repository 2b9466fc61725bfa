// A menu as data: command items, separators and popups, with the window system's menu flags.
// The window layer turns them into Qt menus; the user-interface services show them as popups.
#pragma once

#include "platform/win/Types.h"

#include <QString>

#include <vector>

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_RADIOCHECK = 0x0200;
constexpr UINT MF_SEPARATOR = 0x0800;

// TrackPopupMenu flags.
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_TOPALIGN = 0x0000;
constexpr UINT TPM_VCENTERALIGN = 0x0010;
constexpr UINT TPM_BOTTOMALIGN = 0x0020;
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

struct MenuItem
{
    UINT id = 0;                 // the command id; 0 for a separator or a popup
    QString text;                // "&" before the mnemonic, "\t" before the accelerator's text
    UINT flags = MF_STRING;      // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_POPUP, ...
    std::vector<MenuItem> items; // the items of a popup

    static MenuItem Command(UINT id, const QString& text, UINT flags = MF_STRING)
    {
        MenuItem item;
        item.id = id;
        item.text = text;
        item.flags = flags;
        return item;
    }
    static MenuItem Separator()
    {
        MenuItem item;
        item.flags = MF_SEPARATOR;
        return item;
    }
    static MenuItem Popup(const QString& text, std::vector<MenuItem> items)
    {
        MenuItem item;
        item.text = text;
        item.flags = MF_POPUP;
        item.items = std::move(items);
        return item;
    }
};
