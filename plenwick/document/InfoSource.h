// CInfoSource: the value source of one object that templates, text expansion and exports read.
#pragma once

#include "platform/com/Variant.h"

#include <QString>

/// Answers a field or token name with a value of one object. `source` is null for none, or
/// the source word ("", "*", "file", "folder", "family" ...); `mode` 0 text, 1 graphic.
class CInfoSource
{
public:
    virtual ~CInfoSource();
    /// Drops the context and calls GetValue.
    virtual bool GetValueFor(void* context, const QString* source, const QString& name, int flags,
                             VARIANT& result, int mode);
    /// True when the name was answered; a source that answers without a value leaves `result`.
    virtual bool GetValue(const QString* source, const QString& name, int flags, VARIANT& result,
                          int mode) = 0;
    // Six further operations whose base answers no source changes.
    virtual bool ReservedQuery1();
    virtual void ReservedNotify1();
    virtual bool ReservedQuery2();
    virtual bool ReservedQuery3();
    virtual void ReservedNotify2();
    virtual int ReservedValue(int a, int b, int c);

    /// Copies a template text with its field references replaced by what this source answers
    /// in text mode (TextExpansion.h describes the notation).
    QString ExpandText(const QString& text);
};
