// The constant tables built once at start-up and read by several subsystems: details column
// kinds and their default arrangement, reserved column keys, built-in value tokens, layout sizes
// from the dialog font, the text-image clipboard format and other start-up values.
#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

/// One column kind of the details lists.
struct DetailsColumnKind
{
    QString name; // shown in the columns dialog; a trailing "*" marks a column that exists
                  // only when the job defines the field
    QString toolTip;
    bool bold = false;
    bool italic = false; // the kind stands for a group of detail fields
};

/// A (column kind, shown) pair of a column arrangement.
struct DetailsColumn
{
    int kind = 0;
    bool shown = false;
    friend bool operator==(const DetailsColumn& a, const DetailsColumn& b)
    {
        return a.kind == b.kind && a.shown == b.shown;
    }
};

/// The twenty column kinds, keyed by kind number (1 to 20).
const QMap<int, DetailsColumnKind>& DetailsColumnKinds();
/// The arrangement the details lists start from when none was saved.
const QList<DetailsColumn>& DefaultDetailsColumns();

/// The reserved keys of the fixed columns of each details list; all begin with a tab.
const QSet<QString>& FamiliesListReservedKeys();
const QSet<QString>& FoldersListReservedKeys();
const QSet<QString>& ItemsListReservedKeys();

/// The brace tokens of built-in subject and image values, in their listed order.
const QStringList& BuiltInValueTokens();
/// The tokens the subject and family sorts accept as a sort key that is not a field, in the
/// order they are checked.
const QStringList& BuiltInSortTokens();

/// Pixel sizes derived from the dialog base units (horizontal and vertical base unit in pixels).
struct DialogLayoutSizes
{
    int detailsListX = 0, detailsListY = 0;   // 11.5 x 9.2 dialog units
    int gridBoxX = 0, gridBoxY = 0;           // 4.8 x 4.8, rounded up to odd pixel counts
    int imagesViewY[3] = {};                  // 10, 12 and 7.8
    int matchViewX = 0;                       // 4
    int matchViewY[3] = {};                   // 2, 2.5 and 13
    int posesViewX[5] = {};                   // 2.5, 3, 3.5 and 2.5, 3.5
    int posesViewY[6] = {};                   // 1.5, 7.2, 2, 5.5, 9.5 and 16
    int otherDetailsX = 0, otherDetailsY = 0; // 7.5 x 9
};

/// Horizontal pixels of `tenths` tenths of a dialog unit: base x * units / 4, truncated.
int DialogUnitsX(int baseX, int tenths);
/// Vertical pixels of `tenths` tenths of a dialog unit: base y * units / 8, truncated.
int DialogUnitsY(int baseY, int tenths);
/// Every layout size for the given base units; negative or zero units give zero sizes.
DialogLayoutSizes ComputeDialogLayoutSizes(int baseX, int baseY);

/// The clipboard format of text images (a MIME type).
const QString& TextImageClipboardFormat();
/// The prefix of a database job path ("SQL:", case-sensitive).
const QString& DatabaseJobPrefix();

/// The defaults of the program's options block.
struct OptionsDefaults
{
    QList<int> numbers;  // twelve numbers 8, 2, 4, 6, 1, 3, 5, 0, 10, 12, 9, 11
    QList<int> trailing; // then 0, 0, 7
    bool flagA = false;  // the closing pair of flags: false, true
    bool flagB = true;
};
const OptionsDefaults& DefaultOptions();
