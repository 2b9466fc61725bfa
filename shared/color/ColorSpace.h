// ColorSpace: a source colour space as LittleCMS needs it, made from one of the nine standard
// working spaces (its matrix computed from primaries and white point, adapted to D50) or from an
// ICC profile.
#pragma once

#include "shared/color/ColorMatrix.h"
#include "shared/color/ColorProfile.h"

#include <array>
#include <memory>
#include <mutex>

using cmsHPROFILE = void*;

/// The table row of a standard working space.
struct WorkingSpaceData
{
    double gamma, xr, yr, xg, yg, xb, yb, xw, yw;
};

/// Ids 1 to 9 (index 0 is the all-zero row of "not set").
const std::array<WorkingSpaceData, 10>& WorkingSpaceTable();
/// "sRGB", "Adobe RGB (1998)", ... for ids 1 to 9; empty otherwise.
const char* WorkingSpaceName(int id);

class ColorSpace
{
public:
    enum Kind : int
    {
        Calibrated = 1,
        Profile = 2,
    };

    /// Shared and never changed after construction.
    struct Data
    {
        Kind kind = Calibrated;
        int id = 0;                            // standard id (1 for sRGB's profile too), 0 for profiles
        std::array<float, 3> gamma{};          // red, green, blue
        std::array<float, 9> endpoints{};      // red X Y Z, green X Y Z, blue X Y Z, relative to D50
        Matrix3 adaptation{};                  // the source white to D50 (calibrated kind)
        std::shared_ptr<ColorProfile> profile; // profile kind

        /// A new LittleCMS profile of the space (the caller closes it). Throws CMyException
        /// (E_FAIL) when LittleCMS refuses the data, E_UNEXPECTED for an unknown kind.
        cmsHPROFILE CreateHandle() const;
    };

    explicit ColorSpace(std::shared_ptr<const Data> data);
    ColorSpace(const ColorSpace&) = delete;
    ColorSpace& operator=(const ColorSpace&) = delete;
    ~ColorSpace();

    const Data& GetData() const { return *m_data; }
    std::shared_ptr<const Data> SharedData() const { return m_data; }
    /// The LittleCMS profile for rendering intent 0 to 3 (perceptual, relative colorimetric,
    /// saturation, absolute colorimetric), made on first request and kept. Another intent throws
    /// CMyException E_INVALIDARG.
    cmsHPROFILE GetHandle(int intent);

private:
    std::shared_ptr<const Data> m_data;
    std::once_flag m_once;
    cmsHPROFILE m_handle = nullptr;
};

/// A new ColorSpace for standard id 1 to 9; one Data per id for the whole process. Any other id
/// throws CMyException E_INVALIDARG.
std::shared_ptr<ColorSpace> StandardColorSpace(int id);
/// sRGB as LittleCMS defines it (profile kind, one Data for the whole process): the space of
/// pictures that name none and of the screen without a profile of its own. The working space
/// of id 1 is the table's gamma-2.2 approximation of it.
std::shared_ptr<ColorSpace> SrgbColorSpace();
/// A space of profile kind.
std::shared_ptr<ColorSpace> ProfileColorSpace(std::shared_ptr<ColorProfile> profile);
