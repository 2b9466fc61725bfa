// The records and codes of the grid: cell types, state and mask bits, column flags, the item
// record, row and column records, sort keys, cell ids and ranges, and the notification codes.
#pragma once

#include "platform/com/Variant.h"
#include "platform/win/Color.h"
#include "platform/win/Geometry.h"

#include <QFont>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <compare>
#include <vector>

namespace grid
{

/// The cell types (the column template usually gives them).
enum CellType : int
{
    TypeText = 0,
    TypeChoice = 1,
    TypeString = 2,
    TypeInteger = 3,
    TypeDouble = 4,
    TypeDate = 5,
    TypeCurrency = 6,
    TypeCheck = 7,
    TypeCustom = 8,
    TypeExpander = 9,
    TypeButton = 10,
};

// Cell state bits.
constexpr UINT StateFocused = 0x01;
constexpr UINT StateSelected = 0x02;
constexpr UINT StateDropHighlighted = 0x04;
constexpr UINT StateReadOnly = 0x08;
constexpr UINT StateModified = 0x20;
constexpr UINT StateNoHighlight = 0x40;
constexpr UINT StateNoFocusRect = 0x80;
constexpr UINT StateClickEdits = 0x100;

// Item mask bits: which members of an ITEM are copied.
constexpr UINT MaskText = 0x0001;
constexpr UINT MaskValue = 0x0002;
constexpr UINT MaskType = 0x0004;
constexpr UINT MaskImage = 0x0008;
constexpr UINT MaskState = 0x0010;
constexpr UINT MaskBkColour = 0x0020;
constexpr UINT MaskFgColour = 0x0040;
constexpr UINT MaskFormat = 0x0080;
constexpr UINT MaskFont = 0x0100;
constexpr UINT MaskEllipsis = 0x0200;
constexpr UINT MaskExtra = 0x1000;
constexpr UINT MaskData = 0x2000;

// Column flags.
constexpr int ColumnNoHeaderSort = 1;
constexpr int ColumnNoTieBreak = 2;
constexpr int ColumnNumericPrefix = 4;

// DrawText flags the cells keep as their format.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_EDITCONTROL = 0x2000;
constexpr UINT DT_PATH_ELLIPSIS = 0x4000;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
constexpr UINT DT_WORD_ELLIPSIS = 0x40000;

/// "¶", in which a cell keeps its carriage returns.
constexpr char16_t Pilcrow = 0x00B6;

/// The colour value that means "the grid's colour".
constexpr COLORREF DefaultColour = 0xFF000000;

// Notification codes sent to the owner.
constexpr int NM_GRID_CLICK = -2;
constexpr int NM_GRID_DBLCLK = -3;
constexpr int GVN_FOCUSLEAVING = -100;
constexpr int GVN_FOCUSARRIVED = -101;
constexpr int GVN_CELLDESTROYED = -103;
constexpr int GVN_BEGINEDIT = -105;
constexpr int GVN_ENDEDIT = -106;
constexpr int GVN_BEGINDRAG = -109;
constexpr int GVN_KEYDOWN = -120;
constexpr int GVN_ROWSCHANGING = -123;
constexpr int GVN_ROWSCHANGED = -124;
constexpr int GVN_SELCHANGED = -126;
constexpr int GVN_DELETINGROW = -128;
constexpr int GVN_CUSTOMDRAW = -129;
constexpr int GVN_SORTBEGIN = -130;
constexpr int GVN_SORTEND = -131;

/// The in-place editor's control id.
constexpr int InPlaceEditId = 8;

/// A cell by row and column; ordered by row, then column.
struct CELLID
{
    int row = -1;
    int col = -1;

    bool IsValid() const { return row >= 0 && col >= 0; }
    friend auto operator<=>(const CELLID&, const CELLID&) = default;
};

/// A rectangle of cells, ends included.
struct CELLRANGE
{
    int minRow = -1;
    int minCol = -1;
    int maxRow = -1;
    int maxCol = -1;

    bool IsValid() const
    {
        return minRow >= 0 && minCol >= 0 && maxRow >= 0 && maxCol >= 0 && minRow <= maxRow &&
               minCol <= maxCol;
    }
    bool Contains(int row, int col) const
    {
        return row >= minRow && row <= maxRow && col >= minCol && col <= maxCol;
    }
    friend bool operator==(const CELLRANGE&, const CELLRANGE&) = default;
};

/// The record exchanged with SetItem and GetItem; `mask` says which members count.
struct ITEM
{
    int row = 0;
    int col = 0;
    QString text;
    bool noText = true;
    Variant value;
    int type = TypeText;
    int typeParameter = 0;
    UINT mask = 0;
    UINT state = 0;
    UINT format = 0;
    int ellipsis = 0;
    int image = -1;
    COLORREF bkColour = DefaultColour;
    COLORREF fgColour = DefaultColour;
    int extra = 0;
    Variant data;
    QFont font;
};

/// One drop-list choice of a column.
struct CHOICE
{
    Variant value;
    QString text;
};
using ChoiceList = QList<CHOICE>;

/// One row's record.
struct ROW
{
    int height = 0;
    Variant data;
};

/// One column's record.
struct COLUMN
{
    int width = 0;
    int referenceWidth = 0;
    Variant data;
    ITEM cellTemplate;
    ChoiceList choices;
    int flags = 0;
};

/// One sort key.
struct SORTKEY
{
    int column = 0;
    bool ascending = true;
    friend bool operator==(const SORTKEY&, const SORTKEY&) = default;
};
using SortKeys = std::vector<SORTKEY>;

/// The common notification record (fields that do not apply are -1).
struct NOTIFY
{
    int code = 0;
    int row = -1;
    int col = -1;
    int otherRow = -1;
    int otherCol = -1;
    /// The key and its flags of GVN_KEYDOWN.
    UINT key = 0;
    UINT keyFlags = 0;
};

} // namespace grid
