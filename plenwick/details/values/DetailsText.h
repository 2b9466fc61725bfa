// Expansion of a details text template for one object.
#pragma once

#include "plenwick/details/values/DetailsView.h"

#include <QString>

#include <optional>

/// The template "@<>[, ]" gives the object's name followed by ", " and the text of each field's
/// value. Any other template copies text and replaces "{{" by '{', "@@" by '@', "@<field name>",
/// "@\"field name\"" and "@token" by the token's text, and "{condition|then|else}" by the
/// expansion of `then` when `condition` expands to something, else of `else`. Unknown tokens
/// add nothing. A value conversion the system refuses throws _com_error.
QString ExpandDetailsText(const QString& text, const DetailFieldsView& fields, const DetailValuesView& values,
                          const std::optional<QString>& objectName = std::nullopt,
                          const std::optional<QString>& objectKey = std::nullopt);
