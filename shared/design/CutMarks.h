// CutMarks: a layout's cut marks (the positions along one axis where the printed sheet is cut)
// with their archive form.
#pragma once

#include "platform/win/Types.h"

#include <memory>
#include <vector>

class Archive;

struct CutMark
{
    /// From the start of the layout along the axis, in the record's unit.
    double offset = 0;
    /// A hard mark prints the pieces as separate pages; a soft one is only told to the printer.
    bool hard = true;
    /// Carried through the file and compared; nothing sets it.
    bool second = false;

    friend bool operator==(const CutMark&, const CutMark&) = default;
};

// Archive form, little-endian: schema 0x0100 (2; the high byte must be 1), axis (1: 1
// horizontal, 0 vertical), unit (4), count (4), then per mark the offset (8, IEEE double) and a
// flags byte (bit 0 hard, bit 1 the second flag). The changed flag is not written.
class CutMarks
{
public:
    /// Axis horizontal, no marks, the current unit, not changed.
    CutMarks();

    /// Axis horizontal, no marks, the current unit; the changed flag keeps its value.
    void Reset();

    bool changed = false;
    /// True: cut along the horizontal axis; false: along the vertical one.
    bool axis = true;
    LONG unit;

    /// The marks in the order given; shared between copies until one side changes them.
    const std::vector<CutMark>& Marks() const;
    std::vector<CutMark>& MutableMarks();
    void SetMarks(std::vector<CutMark> marks);
    /// Shares the other record's list.
    void ShareMarks(const CutMarks& other) { m_marks = other.m_marks; }

    /// Axis, unit and the marks in order; the changed flag is not compared.
    friend bool operator==(const CutMarks& a, const CutMarks& b);

private:
    std::shared_ptr<std::vector<CutMark>> m_marks;
};

/// Reads the archive form into the record (its changed flag untouched). A schema whose high
/// byte is not 1 throws Archive::BadSchema; a short record throws Archive::EndOfFile, and the
/// record then keeps what it had.
void ReadCutMarks(Archive& ar, CutMarks& marks);
void WriteCutMarks(Archive& ar, const CutMarks& marks);
