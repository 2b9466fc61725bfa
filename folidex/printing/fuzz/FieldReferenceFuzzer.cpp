// Fuzz target: arbitrary UTF-16 text has its field references replaced; every reference is
// parsed within the text, the replacements are in order and do not overlap, and the text made
// from them keeps every character outside them.
#include "folidex/printing/TemplateFields.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    std::u16string text(size / 2, u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = char16_t(data[2 * i] | (data[2 * i + 1] << 8));
    size_t asked = 0;
    const folidex::TextResolver resolve =
        [&](const folidex::FieldReference& reference) -> std::optional<std::string>
    {
        ++asked;
        if (reference.name.size() > text.size() * 3)
            std::abort();
        if (asked % 3 == 0)
            return std::nullopt;
        return reference.name;
    };
    const std::vector<folidex::FieldReplacement> replacements = folidex::FindFieldReplacements(text, resolve);
    size_t at = 0, kept = 0;
    for (const folidex::FieldReplacement& r : replacements)
    {
        if (r.start < at || r.length == 0 || r.start + r.length > text.size() || text[r.start] != u'@')
            std::abort();
        kept += r.start - at;
        at = r.start + r.length;
    }
    kept += text.size() - at;
    size_t inserted = 0;
    for (const folidex::FieldReplacement& r : replacements)
        inserted += r.text.size();
    asked = 0;
    if (folidex::ReplaceFieldReferences(text, resolve).size() != kept + inserted)
        std::abort();
    // Parsing from any position stays inside the text.
    for (size_t p = 0; p < text.size() && p < 64; ++p)
    {
        size_t position = p;
        if (folidex::ParseFieldReference(text, position) && (position <= p || position > text.size()))
            std::abort();
    }
    return 0;
}
