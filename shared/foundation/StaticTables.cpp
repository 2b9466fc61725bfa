// Contents of the start-up tables. They are built on first use and never change afterwards.
#include "shared/foundation/StaticTables.h"

// Supplies fixed tables, default values and font-dependent layout sizes to the rest of the
// program. Each table is a static local of its function, so the first call builds it, even with
// several threads calling at once, and later calls return a reference to the same object. The
// layout sizes are instead computed anew at each call, from tenths of dialog units through
// DialogUnitsX and DialogUnitsY.
const QMap<int, DetailsColumnKind>& DetailsColumnKinds()
{
    static const QMap<int, DetailsColumnKind> kinds = []
    {
        struct Row
        {
            int kind;
            const char* name;
            const char* toolTip;
            bool bold;
            bool italic;
        };
        // The first number becomes the map key, so it must be unique: a second row with the same
        // number would replace the first.
        static const Row rows[] = {
            {1, "Folder", "Forlder name", true, false},
            {2, "Image", "Matched primary image name; matched indicator", true, false},
            {3, "Key", "The key", true, false},
            {4, "Unique field", "The unique field", true, false},
            {5, "First name field", "The first name field", true, false},
            {6, "Last name field", "The last name field", true, false},
            {7, "Middle name field*", "The middle name field (if defined)", false, false},
            {8, "E-mail field*", "The e-mail field (if defined)", false, false},
            {9, "Height field*", "The height field (if defined)", false, false},
            {10, "Common fields", "The remaining common (global) fields (if any)", false, true},
            {11, "Job-specific fields", "The remaining job-specific fields (if any)", false, true},
            {12, "Label", "The label", true, false},
            {13, "Family sort order", "The family subject sort order", true, false},
            {14, "Paper orders", "The paper orders", true, false},
            {15, "Paper paid", "The paper order paid", true, false},
            {16, "Paper comment", "The paper order comment", true, false},
            {17, "Downloaded pre-orders", "The Oxlo downloaded pre-orders", true, false},
            {18, "Downloaded Ordavo orders", "The Oxlo downloaded Ordavo orders", true, false},
            {19, "Sort field*", "The sort field (if defined)", false, false},
            {20, "Tags", "Tags (folders/family only)", true, false},
        };
        QMap<int, DetailsColumnKind> map;
        for (const Row& row : rows)
            map.insert(row.kind, DetailsColumnKind{QString::fromLatin1(row.name),
                                                   QString::fromLatin1(row.toolTip), row.bold, row.italic});
        return map;
    }();
    return kinds;
}

const QList<DetailsColumn>& DefaultDetailsColumns()
{
    // The order here is the arrangement itself and does not follow the kind numbers: 20 and 19
    // stand before 9. Kinds 14 to 18 have no entry, which differs from an entry with false.
    static const QList<DetailsColumn> columns = {
        {1, true},   {2, true},   {3, true},  {4, false}, {5, false}, {6, false}, {7, false}, {8, false},
        {20, false}, {19, false}, {9, false}, {10, true}, {11, true}, {12, true}, {13, true},
    };
    return columns;
}

const QSet<QString>& FamiliesListReservedKeys()
{
    static const QSet<QString> keys = {"\tcomment", "\tcost-paid", "\tfolder", "\tordavo", "\timage", "\tkey",
                                       "\tlabel",   "\tname",      "\tonline", "\torder",  "\ttags"};
    return keys;
}

const QSet<QString>& FoldersListReservedKeys()
{
    // The families set without "\tlabel".
    static const QSet<QString> keys = {"\tcomment", "\tcost-paid", "\tfolder", "\tordavo", "\timage",
                                       "\tkey",     "\tname",      "\tonline", "\torder",  "\ttags"};
    return keys;
}

const QSet<QString>& ItemsListReservedKeys()
{
    // Compared with the families set, this one lacks "\tname" and "\ttags" and adds
    // "\tsort-order".
    static const QSet<QString> keys = {"\tcomment", "\tcost-paid", "\tfolder", "\tordavo", "\timage",
                                       "\tkey",     "\tlabel",     "\tonline", "\torder",  "\tsort-order"};
    return keys;
}

const QStringList& BuiltInValueTokens()
{
    // The closing brace is part of each token, so "{image:mask}" is not found inside
    // "{image:mask_on}".
    static const QStringList tokens = {
        "{family}",
        "{folder}",
        "{height}",
        "{initials}",
        "{key}",
        "{label}",
        "{name}",
        "{prefix}",
        "{retouch}",
        "{sort}",
        "{suffix}",
        "{image:background}",
        "{image:background_on}",
        "{image:chromakey}",
        "{image:chromaprotect}",
        "{image:corrections}",
        "{image:cropping}",
        "{image:filename}",
        "{image:mask}",
        "{image:mask_on}",
        "{image:no}",
        "{image:pathfilename}",
        "{image:pose}",
        "{image:tag}",
    };
    return tokens;
}

const QStringList& BuiltInSortTokens()
{
    // Each of these also stands in BuiltInValueTokens, with the same spelling.
    static const QStringList tokens = {"{label}", "{image:tag}", "{image:no}", "{height}", "{sort}"};
    return tokens;
}

// The divisor 40 is the 4 of the dialog unit times 10 for the tenths. The product is formed in 64
// bits so that it cannot overflow before the division. Base 7 with 115 tenths is 805 / 40, giving
// 20.
int DialogUnitsX(int baseX, int tenths)
{
    // Tenths keep the arithmetic exact: 4.8 units of 15 pixels is 9, not 8.999...
    return static_cast<int>(static_cast<long long>(baseX) * tenths / 40);
}

int DialogUnitsY(int baseY, int tenths)
{
    // 80 is 8 times 10: base 15 with 92 tenths is 1380 / 80, giving 17.
    return static_cast<int>(static_cast<long long>(baseY) * tenths / 80);
}

namespace
{
// An odd size has a middle pixel. 18 becomes 19, while 9 stays 9.
int RoundUpOdd(int pixels)
{
    return pixels % 2 == 0 ? pixels + 1 : pixels;
}
} // namespace

DialogLayoutSizes ComputeDialogLayoutSizes(int baseX, int baseY)
{
    DialogLayoutSizes s;
    // Without this return, a zero base would still give grid boxes of 1 pixel, because RoundUpOdd
    // turns 0 into 1.
    if (baseX <= 0 || baseY <= 0)
        return s;
    s.detailsListX = DialogUnitsX(baseX, 115);
    s.detailsListY = DialogUnitsY(baseY, 92);
    s.gridBoxX = RoundUpOdd(DialogUnitsX(baseX, 48));
    s.gridBoxY = RoundUpOdd(DialogUnitsY(baseY, 48));
    // The local arrays hold tenths of units, 78 being 7.8, and each position is the index of the
    // field it fills, so reordering them changes which size a reader gets.
    const int imagesY[3] = {100, 120, 78};
    for (int i = 0; i < 3; ++i)
        s.imagesViewY[i] = DialogUnitsY(baseY, imagesY[i]);
    s.matchViewX = DialogUnitsX(baseX, 40);
    const int matchY[3] = {20, 25, 130};
    for (int i = 0; i < 3; ++i)
        s.matchViewY[i] = DialogUnitsY(baseY, matchY[i]);
    // The last two entries repeat the values of the first and third but are slots of their own;
    // changing one leaves the other alone.
    const int posesX[5] = {25, 30, 35, 25, 35};
    for (int i = 0; i < 5; ++i)
        s.posesViewX[i] = DialogUnitsX(baseX, posesX[i]);
    const int posesY[6] = {15, 72, 20, 55, 95, 160};
    for (int i = 0; i < 6; ++i)
        s.posesViewY[i] = DialogUnitsY(baseY, posesY[i]);
    s.otherDetailsX = DialogUnitsX(baseX, 75);
    s.otherDetailsY = DialogUnitsY(baseY, 90);
    return s;
}

const QString& TextImageClipboardFormat()
{
    // Clipboard formats are matched by this text, so copying and pasting sides must use exactly
    // the same string.
    static const QString format = QStringLiteral("application/x-vj_hqe_TextImage");
    return format;
}

const QString& DatabaseJobPrefix()
{
    static const QString prefix = QStringLiteral("SQL:");
    return prefix;
}

const OptionsDefaults& DefaultOptions()
{
    // The values fill the members in their declared order: numbers, trailing, flagA, flagB.
    // Reordering the struct's members means reordering these too; the two flags would swap without
    // any compiler error.
    static const OptionsDefaults defaults{{8, 2, 4, 6, 1, 3, 5, 0, 10, 12, 9, 11}, {0, 0, 7}, false, true};
    return defaults;
}
