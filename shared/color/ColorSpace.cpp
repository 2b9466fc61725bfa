// The standard working spaces and ICC profiles as LittleCMS profiles.
#include "shared/color/ColorSpace.h"

#include "shared/foundation/MyException.h"

#include <lcms2.h>

#include <cmath>

// The row index is the space's id. Row 0 only fills the place before the first id;
// StandardColorSpace refuses 0, so its zero chromaticities are not used as divisors.
const std::array<WorkingSpaceData, 10>& WorkingSpaceTable()
{
    static const std::array<WorkingSpaceData, 10> table{{
        {0, 0, 0, 0, 0, 0, 0, 0, 0},
        {2.2, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290},
        {2.19921875, 0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.3127, 0.3290},
        {1.8, 0.625, 0.34, 0.28, 0.595, 0.155, 0.07, 0.3127, 0.3290},
        {2.2, 0.735, 0.265, 0.274, 0.717, 0.167, 0.009, 0.3333, 0.3333},
        {1.8, 0.63, 0.34, 0.295, 0.605, 0.155, 0.077, 0.3457, 0.3585},
        {2.2, 0.67, 0.33, 0.21, 0.71, 0.14, 0.08, 0.3101, 0.3162},
        {2.2, 0.64, 0.33, 0.29, 0.60, 0.15, 0.06, 0.3127, 0.3290},
        {2.2, 0.63, 0.34, 0.31, 0.595, 0.155, 0.07, 0.3127, 0.3290},
        {2.2, 0.7347, 0.2653, 0.1152, 0.8264, 0.1566, 0.0177, 0.3457, 0.3585},
    }};
    return table;
}

// The names must stay in the order of the table's rows. An id outside 1 to 9 gives an empty name
// instead of reading past the array.
const char* WorkingSpaceName(int id)
{
    static const char* const names[] = {"",        "sRGB",           "Adobe RGB (1998)", "Apple RGB",
                                        "CIE RGB", "ColorMatch RGB", "NTSC (1953)",      "EBU (PAL/SECAM)",
                                        "SMPTE-C", "Wide Gamut RGB"};
    return id >= 1 && id <= 9 ? names[id] : "";
}

namespace
{
// Builds an RGB display profile in memory from three endpoints and three gamma curves. Once a tag
// fails, ok stays false and later writes are skipped; the half-built profile is then closed and
// null returned. On success the caller owns the handle.
cmsHPROFILE CalibratedProfile(const ColorSpace::Data& d)
{
    cmsHPROFILE h = cmsCreateProfilePlaceholder(nullptr);
    if (!h)
        return nullptr;
    cmsSetProfileVersion(h, 4.3);
    cmsSetDeviceClass(h, cmsSigDisplayClass);
    cmsSetColorSpace(h, cmsSigRgbData);
    cmsSetPCS(h, cmsSigXYZData);
    cmsSetHeaderRenderingIntent(h, INTENT_PERCEPTUAL);
    bool ok = true;
    // The endpoints lie primary by primary, X, Y, Z each, as MakeStandardData fills them.
    const cmsCIEXYZ red{d.endpoints[0], d.endpoints[1], d.endpoints[2]};
    const cmsCIEXYZ green{d.endpoints[3], d.endpoints[4], d.endpoints[5]};
    const cmsCIEXYZ blue{d.endpoints[6], d.endpoints[7], d.endpoints[8]};
    ok = ok && cmsWriteTag(h, cmsSigRedColorantTag, &red);
    ok = ok && cmsWriteTag(h, cmsSigGreenColorantTag, &green);
    ok = ok && cmsWriteTag(h, cmsSigBlueColorantTag, &blue);
    // The white is D50 because the endpoints are already adapted to it; the adaptation tag below
    // records how they got there.
    ok = ok && cmsWriteTag(h, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    // The adaptation tag holds nine doubles by rows.
    double chad[9];
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = 0; j < 3; ++j)
            chad[i * 3 + j] = d.adaptation[i][j];
    ok = ok && cmsWriteTag(h, cmsSigChromaticAdaptationTag, chad);
    for (int c = 0; c < 3 && ok; ++c)
    {
        // cmsWriteTag keeps its own copy, so the curve is freed whether or not the write worked.
        cmsToneCurve* curve = cmsBuildGamma(nullptr, d.gamma[c]);
        const cmsTagSignature tags[] = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
        ok = curve && cmsWriteTag(h, tags[c], curve);
        if (curve)
            cmsFreeToneCurve(curve);
    }
    if (cmsMLU* mlu = cmsMLUalloc(nullptr, 1))
    {
        cmsMLUsetASCII(mlu, "en", "US", WorkingSpaceName(d.id));
        ok = ok && cmsWriteTag(h, cmsSigProfileDescriptionTag, mlu);
        cmsMLUfree(mlu);
    }
    if (!ok)
    {
        cmsCloseProfile(h);
        return nullptr;
    }
    return h;
}

// Computes everything the profile needs from one table row; the id must already be checked, as it
// indexes the table directly.
std::shared_ptr<const ColorSpace::Data> MakeStandardData(int id)
{
    const WorkingSpaceData& w = WorkingSpaceTable()[size_t(id)];
    auto d = std::make_shared<ColorSpace::Data>();
    d->kind = ColorSpace::Calibrated;
    d->id = id;
    d->gamma = {float(w.gamma), float(w.gamma), float(w.gamma)};
    const Matrix3 m = RgbToXyzD50(w.xr, w.yr, w.xg, w.yg, w.xb, w.yb, w.xw, w.yw);
    // The matrix holds the primaries as columns, while endpoints wants them one after another:
    // green's Y, at row 1 and column 1, goes to index 4.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            d->endpoints[size_t(c * 3 + r)] = float(m[size_t(r)][size_t(c)]);
    // The same white as inside RgbToXyzD50, so the stored adaptation matches the one in the
    // endpoints. For 0.3127, 0.3290 it is about 0.950, 1, 1.089.
    d->adaptation = BradfordMatrix({w.xw / w.yw, 1.0, (1 - w.xw - w.yw) / w.yw});
    return d;
}
} // namespace

// Each call makes a new handle, which the caller must close. Failure is reported by an exception,
// so a null handle is not returned.
cmsHPROFILE ColorSpace::Data::CreateHandle() const
{
    cmsHPROFILE h = nullptr;
    if (kind == Calibrated)
    {
        h = CalibratedProfile(*this);
        if (!h)
            THROW_MYEXCEPTION(E_FAIL);
    }
    else if (kind == Profile)
    {
        if (profile && !profile->Bytes().empty())
            h = cmsOpenProfileFromMem(profile->Bytes().data(), cmsUInt32Number(profile->Bytes().size()));
        if (!h)
            THROW_MYEXCEPTION(E_FAIL);
    }
    else
        THROW_MYEXCEPTION(E_UNEXPECTED);
    return h;
}

ColorSpace::ColorSpace(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}

// The handle is made on first use, so a space that was never asked for it has nothing to close.
ColorSpace::~ColorSpace()
{
    if (m_handle)
        cmsCloseProfile(m_handle);
}

// The handle stays owned by this object: callers must not close it or use it after the object is
// gone. Concurrent first calls wait for one creation, and if that throws, the once flag stays
// unset and the next call tries again.
cmsHPROFILE ColorSpace::GetHandle(int intent)
{
    if (intent < 0 || intent > 3)
        THROW_MYEXCEPTION(E_INVALIDARG);
    // LittleCMS takes the intent when a transform is made, so one profile serves all four.
    std::call_once(m_once, [this] { m_handle = m_data->CreateHandle(); });
    return m_handle;
}

// The computed data is cached per id and shared, but each call returns a new ColorSpace that opens
// its own handle.
std::shared_ptr<ColorSpace> StandardColorSpace(int id)
{
    if (id < 1 || id > 9)
        THROW_MYEXCEPTION(E_INVALIDARG);
    static std::array<std::shared_ptr<const ColorSpace::Data>, 10> cache;
    static std::mutex lock;
    std::shared_ptr<const ColorSpace::Data> data;
    {
        // Held while the data is built, so two threads cannot fill the same slot. The local copy
        // lets the ColorSpace be made after the lock is released.
        std::lock_guard<std::mutex> guard(lock);
        if (!cache[size_t(id)])
            cache[size_t(id)] = MakeStandardData(id);
        data = cache[size_t(id)];
    }
    return std::make_shared<ColorSpace>(std::move(data));
}

std::shared_ptr<ColorSpace> SrgbColorSpace()
{
    // LittleCMS's own sRGB (the standard's piecewise curve), the one every other program
    // converts to: the gamma-2.2 working space of the table differs from it by several levels.
    static const std::shared_ptr<const ColorSpace::Data> data = []
    {
        auto d = std::make_shared<ColorSpace::Data>();
        d->kind = ColorSpace::Profile;
        d->id = 1; // the standard space it stands for
        cmsHPROFILE h = cmsCreate_sRGBProfile();
        cmsUInt32Number size = 0;
        std::vector<uint8_t> bytes;
        // The first call, without a buffer, only reports the size; the second writes the bytes.
        if (h && cmsSaveProfileToMem(h, nullptr, &size) && size > 0)
        {
            bytes.resize(size);
            // Failure leaves the profile empty and throws nothing here; CreateHandle then raises
            // E_FAIL when the handle is first needed.
            if (!cmsSaveProfileToMem(h, bytes.data(), &size))
                bytes.clear();
        }
        if (h)
            cmsCloseProfile(h);
        d->profile = ColorProfile::FromBytes(std::move(bytes), u"sRGB");
        return d;
    }();
    return std::make_shared<ColorSpace>(data);
}

// The profile is not checked here: a null or empty one makes the first GetHandle throw.
std::shared_ptr<ColorSpace> ProfileColorSpace(std::shared_ptr<ColorProfile> profile)
{
    auto d = std::make_shared<ColorSpace::Data>();
    d->kind = ColorSpace::Profile;
    d->profile = std::move(profile);
    return std::make_shared<ColorSpace>(std::move(d));
}
