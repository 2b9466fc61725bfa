// Small helpers the object info sources share.
#pragma once

#include "platform/com/Variant.h"

#include <QString>

namespace info_internal
{
constexpr int kTextMode = 0;

inline bool Is(const QString& name, const char* word)
{
    return name.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

inline void SetText(VARIANT& result, const QString& text)
{
    Variant value(text.toStdU16String());
    VariantClear(&result);
    result = value.Detach();
}

/// Sets the text and answers (the "always answered" steps).
inline bool Answer(VARIANT& result, const QString& text)
{
    SetText(result, text);
    return true;
}

/// Sets the text and answers when it is not empty (the "answered when not empty" steps).
inline bool SetNonEmpty(VARIANT& result, const QString& text)
{
    if (text.isEmpty())
        return false;
    SetText(result, text);
    return true;
}

/// First name, a blank when it is not empty, and the last name.
inline QString JoinNames(const QString& first, const QString& last)
{
    return first.isEmpty() ? last : first + u' ' + last;
}
} // namespace info_internal
