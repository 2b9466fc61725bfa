// One detail-field definition, the field types and the special field codes.
#pragma once

#include <QString>

#include <cstdint>

class Archive;

/// The type of a detail field.
enum DetailFieldType : int32_t
{
    DetailFieldText = 0,
    DetailFieldInteger = 1,
    DetailFieldReal = 2,
    DetailFieldDate = 3,
    DetailFieldCurrency = 4,
    DetailFieldYesNo = 5,
    DetailFieldGraphic = 6,
};

/// The fixed role of a field; within one list each code other than 0 is used at most once.
enum DetailSpecialCode : int32_t
{
    DetailSpecialNone = 0,
    DetailSpecialWholeName = 1,
    DetailSpecialFirstName = 2,
    DetailSpecialLastName = 3,
    DetailSpecialMiddleName = 4,
    DetailSpecialBirthDate = 5,
    DetailSpecialUnique = 6,
    DetailSpecialOrder = 7,
    DetailSpecialPassword = 8,
    DetailSpecialEmail = 9,
    DetailSpecialHeight = 10,
    DetailSpecialSort = 11,
};

/// The display text of a field type ("text", "integer no." ...); empty for an unknown type.
QString DetailFieldTypeText(int32_t type);
/// The display text of a special code ("whole name" ...); empty for 0 or an unknown code.
QString DetailSpecialCodeText(int32_t code);

/// One field definition.
struct DetailsField
{
    int32_t scope = 2; // 0 all jobs, 1 season/workspace/account, 2 this job
    QString key;
    QString name;
    int32_t type = DetailFieldText;
    QString reserved1;
    QString reserved2;
    int32_t specialCode = DetailSpecialNone;
    QString valueText; // as a database job delivers it; not archived, not compared

    /// Equal in scope, key, name, type, reserved texts and special code (case-sensitive).
    bool operator==(const DetailsField& other) const;
    bool operator!=(const DetailsField& other) const { return !(*this == other); }

    /// Reads a field record (scope becomes 2, value text empty); a schema whose high byte
    /// is not 1 throws Archive::BadSchema, a short record Archive::EndOfFile.
    static void Read(Archive& ar, DetailsField& field);
    static void Write(Archive& ar, const DetailsField& field);
};
