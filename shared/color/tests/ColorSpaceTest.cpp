#include "shared/color/ColorSpace.h"
#include "shared/color/ColorTransform.h"

#include "shared/foundation/MyException.h"

#include <lcms2.h>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace
{
// LittleCMS's own profile of a working space: primaries and white from the table, pure gamma.
cmsHPROFILE PeerProfile(int id)
{
    const WorkingSpaceData& w = WorkingSpaceTable()[size_t(id)];
    const cmsCIExyY white{w.xw, w.yw, 1.0};
    const cmsCIExyYTRIPLE primaries{{w.xr, w.yr, 1.0}, {w.xg, w.yg, 1.0}, {w.xb, w.yb, 1.0}};
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, w.gamma);
    cmsToneCurve* curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE h = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    return h;
}

HRESULT ErrorOf(auto&& call)
{
    try
    {
        call();
    }
    catch (const CMyException& e)
    {
        return e.Error();
    }
    return S_OK;
}
} // namespace

TEST(RgbToXyzD50, MatchesLittleCmsColorantsForEveryWorkingSpace)
{
    for (int id = 1; id <= 9; ++id)
    {
        const WorkingSpaceData& w = WorkingSpaceTable()[size_t(id)];
        const Matrix3 m = RgbToXyzD50(w.xr, w.yr, w.xg, w.yg, w.xb, w.yb, w.xw, w.yw);
        cmsHPROFILE peer = PeerProfile(id);
        ASSERT_TRUE(peer);
        const cmsTagSignature tags[] = {cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag};
        for (int c = 0; c < 3; ++c)
        {
            const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(peer, tags[c]));
            ASSERT_TRUE(xyz);
            EXPECT_NEAR(m[0][size_t(c)], xyz->X, 1e-4) << WorkingSpaceName(id) << " column " << c;
            EXPECT_NEAR(m[1][size_t(c)], xyz->Y, 1e-4) << WorkingSpaceName(id) << " column " << c;
            EXPECT_NEAR(m[2][size_t(c)], xyz->Z, 1e-4) << WorkingSpaceName(id) << " column " << c;
        }
        cmsCloseProfile(peer);
    }
}

TEST(RgbToXyzD50, SrgbMatrixAndD50WhitesStayUnadapted)
{
    const WorkingSpaceData& s = WorkingSpaceTable()[1];
    const Matrix3 m = RgbToXyzD50(s.xr, s.yr, s.xg, s.yg, s.xb, s.yb, s.xw, s.yw);
    const Matrix3 expected{{{0.4360, 0.3851, 0.1430}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7139}}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m[size_t(r)][size_t(c)], expected[size_t(r)][size_t(c)], 5e-5);
    // The red endpoint of the standard space is the first column.
    const auto srgb = StandardColorSpace(1);
    EXPECT_NEAR(srgb->GetData().endpoints[0], 0.4360, 5e-5);
    EXPECT_NEAR(srgb->GetData().endpoints[1], 0.2225, 5e-5);
    EXPECT_NEAR(srgb->GetData().endpoints[2], 0.0139, 5e-5);

    for (int id : {5, 9}) // ColorMatch RGB and Wide Gamut RGB have the D50 white
    {
        const WorkingSpaceData& w = WorkingSpaceTable()[size_t(id)];
        const Matrix3 a = BradfordMatrix({w.xw / w.yw, 1.0, (1 - w.xw - w.yw) / w.yw});
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a[size_t(r)][size_t(c)], r == c ? 1.0 : 0.0, 2e-3) << WorkingSpaceName(id);
    }
}

TEST(ColorMatrix, CompletePivotingSolvesAndSingularMatricesThrow)
{
    // A zero in the first place needs both a row and a column exchange.
    const Matrix3 a{{{0.0, 2.0, 1.0}, {1.0, 0.5, 9.0}, {4.0, 1.0, 0.25}}};
    const LuFactors lu = LuDecompose(a);
    const Matrix3 product = Multiply(a, Invert(lu));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(product[size_t(r)][size_t(c)], r == c ? 1.0 : 0.0, 1e-12);
    // The determinant from the factors and the sign of the exchanges.
    EXPECT_NEAR(lu.sign * lu.lu[0][0] * lu.lu[1][1] * lu.lu[2][2], 70.5, 1e-12);
    EXPECT_DOUBLE_EQ(std::fabs(lu.lu[0][0]), 9.0); // the largest element is the first pivot
    const Vector3 x = LuSolve(lu, {3.0, 10.5, 5.25});
    EXPECT_NEAR(x[0], 1.0, 1e-12);
    EXPECT_NEAR(x[1], 1.0, 1e-12);
    EXPECT_NEAR(x[2], 1.0, 1e-12);

    // A singular system: no solution for an inconsistent right-hand side, and the consistent
    // one gets 0 where the pivot is 0.
    const Matrix3 singular{{{1.0, 2.0, 3.0}, {2.0, 4.0, 6.0}, {1.0, 1.0, 1.0}}};
    const LuFactors s = LuDecompose(singular);
    EXPECT_EQ(s.lu[2][2], 0.0);
    EXPECT_THROW(LuSolve(s, {1.0, 0.0, 0.0}), std::invalid_argument);
    const Vector3 consistent = LuSolve(s, {6.0, 12.0, 3.0});
    const Vector3 back = Multiply(singular, consistent);
    EXPECT_NEAR(back[0], 6.0, 1e-12);
    EXPECT_NEAR(back[2], 3.0, 1e-12);

    try
    {
        RgbToXyzD50(0.64, 0.33, 0.64, 0.33, 0.15, 0.06, 0.3127, 0.3290); // red = green
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "matrix is not invertable!");
    }
}

TEST(ColorSpace, IdsIntentsAndSharedData)
{
    EXPECT_EQ(ErrorOf([] { StandardColorSpace(0); }), E_INVALIDARG);
    EXPECT_EQ(ErrorOf([] { StandardColorSpace(10); }), E_INVALIDARG);
    const auto a = StandardColorSpace(2), b = StandardColorSpace(2);
    EXPECT_EQ(a->SharedData(), b->SharedData());
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(ErrorOf([&] { a->GetHandle(4); }), E_INVALIDARG);
    EXPECT_EQ(ErrorOf([&] { a->GetHandle(-1); }), E_INVALIDARG);
    EXPECT_FLOAT_EQ(a->GetData().gamma[0], 2.19921875f);
    cmsHPROFILE h = a->GetHandle(0);
    ASSERT_TRUE(h);
    EXPECT_EQ(a->GetHandle(3), h);
    EXPECT_NE(b->GetHandle(0), h); // each object makes its own
    EXPECT_EQ(cmsGetColorSpace(h), cmsSigRgbData);

    const auto broken = ProfileColorSpace(ColorProfile::FromBytes({1, 2, 3}));
    EXPECT_EQ(ErrorOf([&] { broken->GetHandle(0); }), E_FAIL);
}

// sRGB to Adobe RGB and back through the program's spaces and transform, against LittleCMS's
// own profiles of the same spaces and cmsDoTransform.
TEST(ColorTransform, RoundTripMatchesCmsDoTransformWithinOneLevel)
{
    std::vector<uint8_t> pixels;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15)
                pixels.insert(pixels.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
    const size_t n = pixels.size() / 3;

    const auto srgb = StandardColorSpace(1), adobe = StandardColorSpace(2);
    std::vector<uint8_t> ours(pixels.size()), back(pixels.size());
    {
        ColorTransform there(*srgb, *adobe, 1), home(*adobe, *srgb, 1);
        there.Apply(pixels.data(), ours.data(), n);
        home.Apply(ours.data(), back.data(), n);
    }
    cmsHPROFILE ps = PeerProfile(1), pa = PeerProfile(2);
    cmsHTRANSFORM t1 = cmsCreateTransform(ps, TYPE_RGB_8, pa, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    cmsHTRANSFORM t2 = cmsCreateTransform(pa, TYPE_RGB_8, ps, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<uint8_t> peer(pixels.size()), peerBack(pixels.size());
    cmsDoTransform(t1, pixels.data(), peer.data(), cmsUInt32Number(n));
    cmsDoTransform(t2, peer.data(), peerBack.data(), cmsUInt32Number(n));
    cmsDeleteTransform(t1);
    cmsDeleteTransform(t2);
    cmsCloseProfile(ps);
    cmsCloseProfile(pa);

    int worst = 0, moved = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        worst = std::max({worst, std::abs(ours[i] - peer[i]), std::abs(back[i] - peerBack[i])});
        moved += ours[i] != pixels[i];
    }
    EXPECT_LE(worst, 1);
    EXPECT_GT(moved, int(n)); // the conversion really changes the values

    // In place, in the engine's byte order.
    std::vector<uint8_t> bgr(pixels.size());
    for (size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            bgr[i * 3 + size_t(k)] = pixels[i * 3 + size_t(2 - k)];
    ColorTransform engine(*srgb, *adobe, 1, ColorTransform::Bgr8);
    engine.ApplyRows(bgr.data(), n, 1, n * 3);
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(bgr[i * 3], ours[i * 3 + 2]);
}

// The sRGB that pictures without a space and a screen without a profile stand for is
// LittleCMS's own: a job's Adobe RGB pixels come out as LittleCMS converts them to its sRGB
// (C82828 is E92323 there, E82828 through the working space's gamma-2.2 curve), and sRGB pixels
// stay as they are.
TEST(ColorSpace, SrgbIsLittleCmsOwnProfile)
{
    const std::vector<uint8_t> pixels{0xC8, 0x28, 0x28, 0x10, 0x20, 0x30, 0x80, 0x80, 0x80, 0x05, 0xF0, 0x40};
    const size_t n = pixels.size() / 3;
    cmsHPROFILE peer = cmsCreate_sRGBProfile();
    const auto srgb = SrgbColorSpace(), adobe = StandardColorSpace(2);
    EXPECT_EQ(srgb->SharedData(), SrgbColorSpace()->SharedData());
    for (int intent = 0; intent <= 1; ++intent)
    {
        std::vector<uint8_t> ours(pixels.size()), expected(pixels.size()), same(pixels.size());
        ColorTransform(*adobe, *srgb, intent).Apply(pixels.data(), ours.data(), n);
        cmsHTRANSFORM t = cmsCreateTransform(adobe->GetHandle(intent), TYPE_RGB_8, peer, TYPE_RGB_8,
                                             cmsUInt32Number(intent), 0);
        cmsDoTransform(t, pixels.data(), expected.data(), cmsUInt32Number(n));
        cmsDeleteTransform(t);
        ColorTransform(*srgb, *srgb, intent).Apply(pixels.data(), same.data(), n);
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            EXPECT_LE(std::abs(ours[i] - expected[i]), 1) << "intent " << intent << " byte " << i;
            EXPECT_LE(std::abs(same[i] - pixels[i]), 1) << "intent " << intent << " byte " << i;
        }
        if (intent == 0)
            EXPECT_EQ((std::vector<uint8_t>(ours.begin(), ours.begin() + 3)),
                      (std::vector<uint8_t>{0xE9, 0x23, 0x23}));
    }
    cmsCloseProfile(peer);
}
