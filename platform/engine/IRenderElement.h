// The rendered bitmap element of the imaging engine (class CLSID_BitmapImage): a bitmap shown
// with a crop (offsets and scale), an optional fixed render size, a mask and a link object.
// Identifiers are this project's own.
#pragma once

#include "platform/engine/IGraphic.h"

namespace jvxImage
{
struct IBitmapImage : IUnknown
{
    PW_INTERFACE(IUnknown, 0x9d2b6c41, 0x3e7a, 0x4c58, 0x8f, 0x13, 0x62, 0xa4, 0x0b, 0xd7, 0x29, 0x5e);
    virtual HRESULT SetBitmap(IBitmap* bitmap) = 0;
    /// S_FALSE and null without a bitmap.
    virtual HRESULT GetBitmap(IBitmap** bitmap) = 0;

protected:
    ~IBitmapImage() = default;
};

/// The crop of the shown bitmap: offsets as fractions of its width and height, a size factor.
struct IRenderValues : IUnknown
{
    PW_INTERFACE(IUnknown, 0x1f6e83a0, 0x57c9, 0x4b2d, 0xa4, 0x8e, 0x3b, 0x90, 0x11, 0xc5, 0x6d, 0x72);
    virtual HRESULT SetOffsetX(double x) = 0;
    virtual HRESULT SetOffsetY(double y) = 0;
    virtual HRESULT SetScale(double scale) = 0;
    virtual HRESULT GetValues(double* x, double* y, double* scale) = 0;

protected:
    ~IRenderValues() = default;
};

/// A render size of the element (mode 1: the element keeps the aspect of width x height).
struct IRenderSize : IUnknown
{
    PW_INTERFACE(IUnknown, 0x64b0c7d2, 0x8a1f, 0x4e39, 0xb5, 0x27, 0x0c, 0x7e, 0x93, 0x48, 0xd1, 0xa6);
    virtual HRESULT SetWidth(LONG width) = 0;
    virtual HRESULT SetHeight(LONG height) = 0;
    virtual HRESULT SetMode(LONG mode) = 0;
    virtual HRESULT GetRenderSize(LONG* width, LONG* height, LONG* mode) = 0;

protected:
    ~IRenderSize() = default;
};

struct IMaskable : IUnknown
{
    PW_INTERFACE(IUnknown, 0x2a9f4e15, 0xc36b, 0x47d0, 0x9e, 0x51, 0x8d, 0x22, 0x6f, 0x0a, 0xb3, 0x94);
    /// The mask object (a bitmap of grey values), or null for none.
    virtual HRESULT SetMask(IUnknown* mask) = 0;
    /// The mask object set last (a new reference); S_FALSE and null without one.
    virtual HRESULT GetMask(IUnknown** mask) = 0;

protected:
    ~IMaskable() = default;
};

struct IRenderLink : IUnknown
{
    PW_INTERFACE(IUnknown, 0x7c3d1a86, 0x4f20, 0x4a9b, 0x83, 0x6e, 0x5a, 0xf1, 0x07, 0x2c, 0xe9, 0x4d);
    /// An object the element carries for its caller (kept, never used by the engine).
    virtual HRESULT SetLink(IUnknown* link) = 0;

protected:
    ~IRenderLink() = default;
};

inline constexpr CLSID CLSID_BitmapImage{
    0x3b8e5f27, 0x90d4, 0x4c61, {0xa2, 0x7b, 0x1e, 0x64, 0xc9, 0x0d, 0x38, 0xf5}};
} // namespace jvxImage
