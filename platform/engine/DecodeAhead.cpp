#include "platform/engine/DecodeAhead.h"

#include "platform/win/Files.h"

#include <utility>

namespace jvxImage
{
namespace
{
thread_local DecodeAhead* t_decodeAhead = nullptr;

// The scale libjpeg is asked for: 2, 4 or 8, or 1 (whole) for any other answer.
int ScaleOf(const ScopedJpegReduction::Choose* choose, int32_t width, int32_t height)
{
    if (!choose || !*choose)
        return 1;
    const int d = (*choose)(width, height);
    return d == 2 || d == 4 || d == 8 ? d : 1;
}
} // namespace

DecodeAhead::DecodeAhead(size_t most) : m_most(most) {}

DecodeAhead::~DecodeAhead()
{
    for (Pending& held : m_held)
        if (held.result.valid())
            held.result.wait();
}

bool DecodeAhead::Start(std::u16string path, LONG depth, ScopedJpegReduction::Choose choose)
{
    if (m_held.size() >= m_most)
        return false;
    const std::string native = ToNativePath(path);
    Pending held;
    held.path = std::move(path);
    held.depth = depth;
    held.result = std::async(std::launch::async,
                             [native, depth, choose = std::move(choose)]
                             {
                                 Result result;
                                 std::vector<uint8_t> bytes;
                                 result.hr = ReadWholeFile(native, bytes);
                                 if (FAILED(result.hr))
                                     return result;
                                 DecodeOptions options;
                                 options.depth = int(depth);
                                 // The scale is asked for as a load would ask it, and kept with
                                 // the file's size so that the load can check it is its own.
                                 options.jpegReduction = [&](int32_t w, int32_t h)
                                 {
                                     result.fileWidth = w;
                                     result.fileHeight = h;
                                     result.scale = ScaleOf(&choose, w, h);
                                     return result.scale;
                                 };
                                 result.hr =
                                     DecodePicture(bytes.data(), bytes.size(), options, result.picture);
                                 return result;
                             });
    m_held.push_back(std::move(held));
    return true;
}

std::optional<DecodedPicture> DecodeAhead::Take(const std::u16string& path, LONG depth,
                                                const ScopedJpegReduction::Choose* now)
{
    size_t at = 0;
    while (at < m_held.size() && (m_held[at].path != path || m_held[at].depth != depth))
        ++at;
    if (at == m_held.size())
        return std::nullopt; // a file nobody decoded ahead (a mask, say): the others stay
    // Loads come in the order the decodes were started: those before it were passed over.
    Pending held = std::move(m_held[at]);
    for (size_t i = 0; i < at; ++i)
        m_held[i].result.wait();
    m_held.erase(m_held.begin(), m_held.begin() + std::ptrdiff_t(at) + 1);
    Result result = held.result.get();
    if (FAILED(result.hr))
        return std::nullopt;
    if (result.picture.fromJpeg && ScaleOf(now, result.fileWidth, result.fileHeight) != result.scale)
        return std::nullopt;
    return std::move(result.picture);
}

ScopedDecodeAhead::ScopedDecodeAhead(DecodeAhead& ahead) : m_ahead(ahead), m_outer(t_decodeAhead)
{
    t_decodeAhead = &m_ahead;
}

ScopedDecodeAhead::~ScopedDecodeAhead()
{
    t_decodeAhead = m_outer;
}

DecodeAhead* ScopedDecodeAhead::Current()
{
    return t_decodeAhead;
}
} // namespace jvxImage
