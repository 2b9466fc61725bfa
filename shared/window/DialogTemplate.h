// DialogTemplate: the size in pixels of a dialog template, measured as the window system lays a
// dialog out, from its dialog units and its own font. The program has no resource files: its
// dialog templates are byte blocks in the DLGTEMPLATE or DLGTEMPLATEEX layout, registered under
// their ids (RegisterDialogTemplate) by the code that owns each dialog.
#pragma once

#include "shared/window/WinDefs.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

constexpr DWORD DS_SETFONT = 0x40;

/// Registers (or, with empty bytes, removes) the template bytes of dialog `id`.
void RegisterDialogTemplate(UINT id, const QByteArray& bytes);

/// The bytes of a standard template (DLGTEMPLATE) without controls: `style`, the size in dialog
/// units, no menu, the default class, `title`, and with DS_SETFONT in `style` the point size and
/// the face.
QByteArray MakeDialogTemplate(DWORD style, int width, int height, const QString& title = {},
                              int pointSize = 8, const QString& face = QStringLiteral("MS Shell Dlg"));
/// The same as an extended template (DLGTEMPLATEEX), with the font's weight and slant.
QByteArray MakeDialogTemplateEx(DWORD style, int width, int height, const QString& title = {},
                                int pointSize = 8, int weight = 400, bool italic = false,
                                const QString& face = QStringLiteral("MS Shell Dlg"));

class DialogTemplate
{
public:
    DialogTemplate() = default;
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;
    ~DialogTemplate() { Free(); }

    /// Loads the registered template `id` (the module and language of the platform's call have
    /// no meaning here). False for an unknown id or a block too short for its header; a block
    /// whose second word is 0xFFFF and whose first is not 1 is refused with the last error
    /// ERROR_RESOURCE_TYPE_NOT_FOUND.
    bool Load(UINT id);
    /// Loads a copy of template bytes given by the caller, with the same checks.
    bool LoadBytes(const QByteArray& bytes);
    /// The horizontal and vertical dialog base units of the template's font (the system's
    /// without DS_SETFONT); false when they cannot be measured (nothing loaded, a truncated
    /// header or font block, a font that cannot be made).
    bool GetBaseUnits(uint16_t& horizontal, uint16_t& vertical) const;
    /// The template's size in pixels; false when the base units cannot be measured.
    bool GetSizeInPixels(SIZE& size) const;
    void Free();

    bool IsExtended() const { return m_extended; }

private:
    struct FontInfo
    {
        int pointSize = 0;
        int weight = 0;
        bool italic = false;
        QString face;
    };
    DWORD Style() const;
    bool ReadFontInfo(FontInfo& font) const;

    bool m_loaded = false;
    bool m_extended = false;
    QByteArray m_template;
};
