// Template tokens: the token table, the resolution of one token against an object's fields,
// its stored value and its text.
#pragma once

#include "plenwick/details/values/DetailsView.h"

#include <QString>

#include <optional>

/// The field a token names: its key (empty when none) and the token table's special code.
struct FieldToken
{
    QString key;
    int32_t special = 0;
};

/// Unless `tableOff`, the token table (any case) gives a special code, and the field with that
/// code answers; otherwise a field named like the token (any case) gives the key.
FieldToken ResolveFieldToken(const QString& token, bool tableOff, const DetailFieldsView& fields);

/// Sets `out` (cleared first) to a copy of the stored value of the token's field, or to the
/// error value (VT_ERROR, E_INVALIDARG: no such token). A field without a value gives VT_EMPTY.
void GetTokenValue(const QString& token, bool tableOff, const DetailFieldsView& fields,
                   const DetailValuesView& values, VARIANT& out);

/// Sets `out` (cleared first) to the token's text (VT_BSTR), to VT_EMPTY (graphic field or no
/// value) or to the error value: the field's value converted to its type; else the name parts
/// of the special codes; "firstinitial", "lastinitial", "middleinitial"; "name" and "key" give
/// the object's name and key texts when they are given. A refused conversion throws _com_error.
void GetTokenText(const QString& token, bool tableOff, const DetailFieldsView& fields,
                  const DetailValuesView& values, const std::optional<QString>& objectName,
                  const std::optional<QString>& objectKey, VARIANT& out);

/// The error value that stands for "no such token".
void SetTokenError(VARIANT& out);
