// MatchTable's stream record: the lock byte, the row count and the rows in list order.
#include "plenwick/match/table/MatchTable.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"

namespace
{
constexpr WORD kSchema = 0x0100;

void CheckSchema(Archive& ar, int line)
{
    ReadKnownSchema(ar, "MatchTable", line);
}

bool HasObjectId(int kind)
{
    return kind == 1 || kind == 2 || kind == 4;
}

MatchRow ReadRow(Archive& ar)
{
    MatchRow row;
    CheckSchema(ar, 541);
    ObjectID::Read(ar, row.key);
    int32_t number = 0;
    ar.ReadValue(number);
    row.number = number;
    CheckSchema(ar, 52);
    int32_t kind = 0;
    ar.ReadValue(kind);
    row.kind = kind;
    if (HasObjectId(kind))
        ObjectID::Read(ar, row.objectId);
    ar.ReadString(row.miscText);
    uint32_t flags = 0;
    ar.ReadValue(flags);
    row.flags = flags;
    ar.ReadString(row.poses);
    return row;
}

void WriteRow(Archive& ar, const MatchRow& row)
{
    ar.WriteSchema(kSchema);
    ObjectID::Write(ar, row.key);
    ar.WriteValue(static_cast<int32_t>(row.number));
    ar.WriteSchema(kSchema);
    ar.WriteValue(static_cast<int32_t>(row.kind));
    if (HasObjectId(row.kind))
        ObjectID::Write(ar, row.objectId);
    ar.WriteString(row.miscText);
    ar.WriteValue(static_cast<uint32_t>(row.flags));
    ar.WriteString(row.poses);
}
} // namespace

void MatchTable::Read(Archive& ar)
{
    Clear();
    CheckSchema(ar, 566);
    uint8_t locked = 0;
    ar.ReadValue(locked);
    m_locked = locked;
    uint32_t count = 0;
    ar.ReadValue(count);
    // Rows are appended one at a time, so a damaged count never allocates ahead of the data:
    // the first row that is not there ends the read.
    for (uint32_t i = 0; i < count; ++i)
        Append(ReadRow(ar));
}

void MatchTable::Write(Archive& ar) const
{
    ar.WriteSchema(kSchema);
    ar.WriteValue(m_locked);
    ar.WriteValue(static_cast<uint32_t>(m_rows.size()));
    for (const MatchRow& row : m_rows)
        WriteRow(ar, row);
}
