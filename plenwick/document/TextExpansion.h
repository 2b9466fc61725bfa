// The notation of field references in template texts, as the display-name formats, tag texts
// and the populate command write them.
#pragma once

#include <QString>

/// One reference: "?" in front makes it optional; a name between double quotes or between
/// "<" and ">" is delimited; a plain name runs up to the end of the text or the first blank,
/// line break or one of ! ~ @ # $ % ^ & ( ) [ ] { } \ | : ; , . < > ? / +
struct FieldReference
{
    QString name;
    bool optional = false;
    bool delimited = false;
};

/// Reads one reference at `position` (just after the "@" or the ":") and leaves `position`
/// after it; a closing quote or bracket is skipped when present. A missing closing quote or
/// bracket takes the rest of the text as the name.
FieldReference ParseFieldReference(const QString& text, int& position);

/// The flags an info source is asked with for a reference: 1 delimited, plus 2 optional.
int FieldReferenceFlags(const FieldReference& reference);
