// The title, tool tip and style of each column id of the details column layout, as the
// columns dialog shows them.
#pragma once

#include <QString>

struct DetailsColumnTitle
{
    QString title;
    QString description;
    bool bold = false;
    bool italic = false;
};

/// The entry of column id 1 to 20; an empty title for any other id.
DetailsColumnTitle GetDetailsColumnTitle(int id);
