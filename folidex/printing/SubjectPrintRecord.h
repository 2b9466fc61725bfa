// What one template is filled from: one student's picture and values, the class's, the school's
// file values and the column lists that name them.
#pragma once

#include "folidex/data/Db.h"
#include "platform/engine/IBitmap.h"

#include <string>

namespace folidex
{
struct SubjectPrintRecord
{
    /// None when the student has no picture.
    ComPtr<jvxImage::IBitmap> picture;
    /// Empty when the student has no class or the class is not found.
    std::string className;
    VariantList studentValues;
    /// Empty when there is no class.
    VariantList classValues;
    VariantList fileValues;
    Db::Columns studentColumns, classColumns, fileColumns;
};

/// The school database's column roles that references name.
enum ColumnRole : int
{
    kRoleWholeName = 1,
    kRoleFirstName = 2,
    kRoleLastName = 4,
    kRoleBirthDate = 5,
    kRoleId = 6,
    kRolePicture = 8,
};
} // namespace folidex
