// BodyDetector: the first and the last pixel rows of a picture with an alpha channel that hold
// a noticeable share of its opacity (the head and the feet of a subject keyed out of its
// background).
#pragma once

#include <QImage>

#include <cstdint>

/// The rows found: bit 0 of `found` the top row, bit 1 the bottom row; -1 when not found.
struct BodyDetectorResult
{
    uint32_t found = 0;
    int32_t top = -1;
    int32_t bottom = -1;
    int32_t row3 = -1; // filled by no method
    int32_t row4 = -1;
};

class BodyDetector
{
public:
    virtual ~BodyDetector() = default;
    /// `which`: bit 0 the top row, bit 1 the bottom row; `method` bit 0 the alpha method (the
    /// only one). Throws std::invalid_argument without the alpha method or for a picture that
    /// is not in QImage::Format_ARGB32. A fully transparent picture finds nothing.
    virtual BodyDetectorResult Detect(const QImage& image, int which, int method) = 0;
};

class BodyDetectorImpl : public BodyDetector
{
public:
    BodyDetectorResult Detect(const QImage& image, int which, int method) override;
};

/// A new detector, owned by the caller.
BodyDetector* CreateBodyDetector();
