// A subject's first, last and middle name, and the unique-ID, height and sort fields, found
// through the special codes or well-known field names.
#pragma once

#include "plenwick/details/values/DetailsView.h"

#include <QString>

/// Splits at runs of spaces; a second-to-last word "Mc", "Mac", "Le", "La", "Van" or "Der" (any
/// case) is joined with the last while more than two words remain. False, with the outputs
/// untouched, for fewer than two words; otherwise first and last are set and the words between
/// are appended to `middle`.
bool SplitWholeName(const QString& whole, QString& first, QString& middle, QString& last);

/// From the first-name field, else the whole-name field split, else a field named "firstname"
/// or "first name", else a field "name" split; else "".
QString GetFirstName(const DetailFieldsView& fields, const DetailValuesView& values);
/// As GetFirstName with the last-name field and the names "lastname", "last name", "surname".
QString GetLastName(const DetailFieldsView& fields, const DetailValuesView& values);
/// As GetFirstName with the middle-name field and the names "middlename", "middle name".
QString GetMiddleName(const DetailFieldsView& fields, const DetailValuesView& values);

/// Key of the unique-ID field (special code, else a field named "id", else "unique"); "" when
/// there is none.
QString GetUniqueFieldName(const DetailFieldsView& fields);
/// The text of the unique-ID value; "" without such a field.
QString GetUniqueId(const DetailFieldsView& fields, const DetailValuesView& values);
/// Key of the height field (special code, else a field named "height"), or "".
QString GetHeightFieldName(const DetailFieldsView& fields);
/// Key of the sort field (special code only), or "".
QString GetSortFieldName(const DetailFieldsView& fields);
