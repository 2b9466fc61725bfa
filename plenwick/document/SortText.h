// The sort texts of subjects, families and folders: a leading number sorts by its value.
#pragma once

#include <QCollatorSortKey>
#include <QString>

/// A prefix, then "/", the text, "/", `second`, "/", `third`. The prefix is "_" for an empty
/// text, "?" when the text does not begin with a decimal digit, otherwise the text's leading
/// decimal number right-aligned with blanks in ten characters (a number above 2147483647
/// counts as 2147483647, so the prefix never grows past ten characters).
QString MakeSortText(const QString& text, const QString& second, const QString& third);

/// Compares two texts by the user's locale collation ignoring case: negative, 0 or positive.
int CollateText(const QString& a, const QString& b);

/// The collation key of `text` under CollateText's collation: comparing the keys of two texts
/// gives the answer CollateText gives for the texts, without collating them again.
QCollatorSortKey MakeCollationKey(const QString& text);

/// Compares two collation keys: negative, 0 or positive, as CollateText.
inline int CompareCollationKeys(const QCollatorSortKey& a, const QCollatorSortKey& b)
{
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
