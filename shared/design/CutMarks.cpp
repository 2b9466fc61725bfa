// The cut-mark record, its comparison and its archive form.
#include "shared/design/CutMarks.h"

#include "shared/design/LengthUnits.h"
#include "shared/foundation/Archive.h"

namespace
{
constexpr WORD kCutMarksSchema = 0x0100;
constexpr int kMarkBytes = 9;

// One empty list serves the records without marks, so constructing or resetting a record allocates
// no list of its own.
const std::shared_ptr<std::vector<CutMark>>& NoMarks()
{
    static const auto none = std::make_shared<std::vector<CutMark>>();
    return none;
}
} // namespace

CutMarks::CutMarks() : unit(CurrentLengthUnit()), m_marks(NoMarks()) {}

void CutMarks::Reset()
{
    axis = true;
    m_marks = NoMarks();
    unit = CurrentLengthUnit();
}

const std::vector<CutMark>& CutMarks::Marks() const
{
    return *m_marks;
}

// Copies the list before handing it out for writing if another record shares it, or if it is the
// common empty list, which must stay empty. Fetch the reference again after copying the record,
// since the copy shares the list that an earlier reference points to.
std::vector<CutMark>& CutMarks::MutableMarks()
{
    if (m_marks.use_count() != 1 || m_marks == NoMarks())
        m_marks = std::make_shared<std::vector<CutMark>>(*m_marks);
    return *m_marks;
}

// Puts a new list in place, so records that shared the old one keep their marks.
void CutMarks::SetMarks(std::vector<CutMark> marks)
{
    m_marks = std::make_shared<std::vector<CutMark>>(std::move(marks));
}

bool operator==(const CutMarks& a, const CutMarks& b)
{
    return a.axis == b.axis && a.unit == b.unit && a.Marks() == b.Marks();
}

void ReadCutMarks(Archive& ar, CutMarks& marks)
{
    const WORD schema = ar.ReadSchema();
    // Only the high byte decides: 0x0100 and 0x01FF pass, 0x0200 is refused.
    if ((schema >> 8) != 1)
        throw Archive::BadSchema("CutMarks", 80);
    uint8_t axis = 0;
    ar.ReadValue(axis);
    int32_t unit = 0;
    ar.ReadValue(unit);
    uint32_t count = 0;
    // The check divides rather than multiplies, so a huge count cannot overflow it: 18 bytes left
    // allow 2 marks, and a count of 3 throws.
    ar.ReadValue(count);
    // The count is bounded by the bytes left before anything is allocated.
    if (count > static_cast<uint32_t>(ar.Remaining()) / kMarkBytes)
        throw Archive::EndOfFile();
    std::vector<CutMark> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        CutMark mark;
        ar.ReadValue(mark.offset);
        uint8_t flags = 0;
        ar.ReadValue(flags);
        mark.hard = (flags & 1) != 0;
        mark.second = (flags & 2) != 0;
        read.push_back(mark);
    }
    // Assigned only after the last read, so an exception on the way leaves the record untouched.
    marks.axis = axis != 0;
    marks.unit = unit;
    marks.SetMarks(std::move(read));
}

void WriteCutMarks(Archive& ar, const CutMarks& marks)
{
    ar.WriteSchema(kCutMarksSchema);
    ar.WriteValue(static_cast<uint8_t>(marks.axis ? 1 : 0));
    ar.WriteValue(static_cast<int32_t>(marks.unit));
    ar.WriteValue(static_cast<uint32_t>(marks.Marks().size()));
    for (const CutMark& mark : marks.Marks())
    {
        ar.WriteValue(mark.offset);
        ar.WriteValue(static_cast<uint8_t>((mark.hard ? 1 : 0) | (mark.second ? 2 : 0)));
    }
}
