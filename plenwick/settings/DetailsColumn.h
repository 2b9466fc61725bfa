// DetailsColumn: one entry of the details pages' column list, and its text form.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct DetailsColumn
{
    int32_t id = 0; // column id 1-20
    bool visible = false;

    friend bool operator==(const DetailsColumn&, const DetailsColumn&) = default;
};

/// Entries "id,visible" joined by ";" (for example "1,1;2,1;3,0").
QString FormatDetailsColumns(const std::vector<DetailsColumn>& columns);
/// The entries of `text` in order: pieces with fewer than two parts, ids outside 1-20 or not a
/// number, and ids already seen are skipped; then every entry of `defaults` whose id is missing
/// is appended. An empty text gives `defaults`.
std::vector<DetailsColumn> ParseDetailsColumns(const QString& text,
                                               const std::vector<DetailsColumn>& defaults);
