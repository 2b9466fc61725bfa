// The export's template files as the viewer prints them: the usable templates of the templates
// folder, the check of a file's header, whether a template has both orientations, one version
// loaded as an engine layout with its size in twips, and its drawing at physical size.
#pragma once

#include "folidex/printing/TemplateCatalogue.h"
#include "platform/engine/IComposite.h"
#include "platform/storage/Interfaces.h"

#include <QPainter>

#include <string>
#include <vector>

namespace folidex
{
/// The template kind the viewer prints (the sized package plate, "Item templates").
inline constexpr int32_t kPrintTemplateKind = 2;

/// The checks of a template's header stream ("@Header"): the marker "@qvk@", a schema whose
/// high byte is 1, the kind 2, then the numbers, the identifier and two texts that must be
/// there. True when the header is one the viewer accepts.
bool CheckTemplateHeader(IStream* header);

/// The root storage of the file, read-only, when it is a template the viewer accepts; null
/// otherwise (no file, no compound file, a header that does not match).
ComPtr<IStorage> OpenTemplate(const std::string& path);

/// Whether the template's image store holds both a "Horizontal" and a "Vertical" version.
bool HasBothVersions(const std::string& path);

/// One loaded version of a template.
class PrintTemplate
{
public:
    /// Loads the horizontal or the vertical version, else "Default"; with `printing` clear the
    /// version is wanted only to measure it. False (nothing loaded, size 0 x 0) on any failure.
    bool load(const std::string& path, bool horizontal, bool printing);
    bool loaded() const { return bool(m_layout); }
    /// Twips, rounded to whole ones.
    int width() const { return m_width; }
    int height() const { return m_height; }
    bool printing() const { return m_printing; }
    jvxImage::IComposite* layout() const { return m_layout.Get(); }

    /// The version's size in inches; false without one or when its units do not convert.
    bool boundsInInches(double& width, double& height) const;

    /// Draws the version at its physical size centred in `rect` (device pixels of the painter)
    /// on a device of rx x ry dots per inch; nothing when its size is unknown.
    void render(QPainter& painter, int rx, int ry, const QRect& rect) const;

private:
    ComPtr<jvxImage::IComposite> m_layout;
    int m_width = 0, m_height = 0;
    bool m_printing = false;
};
} // namespace folidex
