// NamedGraphicValue: a graphic value with the texts that say where it came from.
#pragma once

#include "shared/design/GraphicValue.h"

#include <QString>

struct NamedGraphicValue
{
    NamedGraphicValue() = default;
    /// Both texts empty.
    explicit NamedGraphicValue(const GraphicValue& v) : value(v) {}
    NamedGraphicValue(const GraphicValue& v, const QString& ref, const QString& fullPath)
        : value(v), reference(ref), path(fullPath)
    {
    }

    GraphicValue value;
    /// The text stored with the graphic to find its file again: a full path, a bare file name
    /// searched for in the job's graphic folders, or empty for a graphic held only in the job.
    QString reference;
    /// The full path of the file the value was loaded from, or empty.
    QString path;
};
