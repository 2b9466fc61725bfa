// A reduced decode of the JPEG files a caller has loaded for it: a caller that needs a picture
// only at a fraction of its size (the school export's 400 x 500 pictures) lets the decoder skip
// the detail it would throw away.
#pragma once

#include <cstdint>
#include <functional>

namespace jvxImage
{
/// For its lifetime, each JPEG file that IBitmap::LoadFile reads on this thread is decoded at
/// 1/d of its size (the sides rounded up), d being the answer of `choose` for the file's width
/// and height: 1, 2, 4 or 8 (anything else decodes it whole). Other pictures, fitted loads
/// (LoadFileImage) and stream forms are not changed. Scopes nest; the innermost one decides.
class ScopedJpegReduction
{
public:
    using Choose = std::function<int(int32_t width, int32_t height)>;
    explicit ScopedJpegReduction(Choose choose);
    ScopedJpegReduction(const ScopedJpegReduction&) = delete;
    ScopedJpegReduction& operator=(const ScopedJpegReduction&) = delete;
    ~ScopedJpegReduction();

    /// The innermost scope of this thread, or null.
    static const ScopedJpegReduction* Current();
    const Choose& Chooser() const { return m_choose; }

private:
    Choose m_choose;
    const ScopedJpegReduction* m_outer;
};
} // namespace jvxImage
