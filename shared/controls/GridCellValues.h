// The conversions between a cell's text and its value by cell type, the display text of a
// choice, and the VARIANT equality the grid uses (same type and payload).
#pragma once

#include "platform/com/VariantCompare.h"
#include "shared/controls/GridTypes.h"

namespace grid
{

/// The value a text gives a cell of `type`; an empty text and a text that does not convert
/// give VT_EMPTY. Integers and decimals take the number the text starts with.
Variant TextToValue(const QString& text, int type);
/// The text a value shows in a cell of `type` (`parameter`: the decimals of type 4); an empty
/// value or a failed conversion gives "".
QString ValueToText(const VARIANT& value, int type, int parameter);
/// The text of the first choice whose value equals `value`; "" when none does.
QString ChoiceText(const VARIANT& value, const ChoiceList& choices);

/// A QString of a BSTR and back.
QString BstrText(const VARIANT& value);
Variant TextVariant(const QString& text);

/// Carriage returns to "¶" and back.
QString CarriageReturnsToPilcrows(QString text);
QString PilcrowsToCarriageReturns(QString text);

} // namespace grid
