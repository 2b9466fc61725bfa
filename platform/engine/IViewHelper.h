// The face enumerators of a bitmap: IViewHelperA starts an enumeration of the faces found in
// the picture, IViewHelperB delivers them one record at a time. Bitmaps answer IViewHelperA
// only while a detector backend is installed.
#pragma once

#include "platform/engine/IBitmap.h"

#include <cstdint>

namespace jvxImage
{
/// One face as the enumerator delivers it: 112 bytes, zeroed before each delivery.
struct FaceData
{
    LONG left, top, right, bottom; // 0: the face in picture pixels (16)
    LONG flags;                    // 16: bit 0: the two eye rectangles are valid (4)
    LONG leftEye[4];               // 20: left, top, right, bottom (16)
    LONG rightEye[4];              // 36: (16)
    BYTE reserved[60];             // 52: further data, zero here (60)
};
static_assert(sizeof(FaceData) == 112, "the face record's layout is fixed");

inline constexpr LONG FaceEyesValid = 0x1;

struct IViewHelperB : IUnknown
{
    PW_INTERFACE(IUnknown, 0x1f8a2c64, 0x5d03, 0x4b7e, 0xa2, 0x19, 0xc4, 0x6b, 0x30, 0x8e, 0x75, 0xd1);

    /// Fills up to `count` records with the next faces; S_OK when `count` were delivered,
    /// S_FALSE when fewer (none at the end). E_POINTER for null records with a count.
    virtual HRESULT NextFace(ULONG count, FaceData* faces, ULONG* fetched) = 0;

protected:
    ~IViewHelperB() = default;
};

struct IViewHelperA : IUnknown
{
    PW_INTERFACE(IUnknown, 0x6a41e07b, 0x38c2, 0x4f95, 0x8d, 0x66, 0x0e, 0x97, 0xb1, 0x2f, 0x54, 0xc8);

    /// Finds the faces of the picture (`flags` 1: with their eyes) and gives an enumerator of
    /// them, largest first. An empty picture gives an empty enumeration.
    virtual HRESULT EnumFaces(LONG flags, IViewHelperB** faces) = 0;

protected:
    ~IViewHelperA() = default;
};
} // namespace jvxImage
