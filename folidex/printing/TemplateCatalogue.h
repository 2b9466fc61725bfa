// The templates a school export offers for printing, without the engine's or the compound
// files' declarations (for windows of a toolkit whose headers clash with them).
#pragma once

#include <string>
#include <vector>

namespace folidex
{
struct TemplateEntry
{
    std::string path;
    /// The file name without folder and extension.
    std::string name;
};

/// The templates of the folder in the order the directory gives them: plain files (no
/// folders, nothing hidden) that open as templates; files below sub-folders are not looked at.
std::vector<TemplateEntry> ListTemplates(const std::string& templatesDir);

/// The size in twips of the template as the print dialog measures it (its "Vertical" version,
/// else "Default"); false, and 0 x 0, when it does not load.
bool MeasureTemplate(const std::string& path, int& width, int& height);
} // namespace folidex
