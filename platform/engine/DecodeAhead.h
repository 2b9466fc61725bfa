// Decodes of picture files started before the files are loaded: a caller that knows which files
// it loads next (the school export, subject after subject) decodes them on threads of their own
// while it works on the one before, and IBitmap::LoadFile takes a finished decode of the same
// file instead of reading and decoding it again.
#pragma once

#include "platform/engine/Codec.h"
#include "platform/engine/JpegReduction.h"

#include <cstddef>
#include <deque>
#include <future>
#include <optional>
#include <string>

namespace jvxImage
{
class DecodeAhead
{
public:
    /// At most `most` decodes are held at a time (started and not yet taken).
    explicit DecodeAhead(size_t most);
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;
    /// Waits for the decodes still under way.
    ~DecodeAhead();

    /// Starts decoding the file at `path` (as IBitmap::LoadFile is given it) at `depth` (24, 8 or
    /// 0), each JPEG file at the scale `choose` gives for its size (empty: whole), on a thread of
    /// its own. False when `most` are held already.
    bool Start(std::u16string path, LONG depth, ScopedJpegReduction::Choose choose);
    size_t Held() const { return m_held.size(); }
    /// Takes the decode started for `path` at `depth`, waiting for it to finish; the decodes
    /// started before it that were not taken are dropped (loads come in the order of the
    /// starts), a file that none was started for leaves them. Empty when none was started, when it
    /// failed (the caller's own decode then says why) or when it was made at another scale
    /// than `now` (the reduction in force now; null: none) gives.
    std::optional<DecodedPicture> Take(const std::u16string& path, LONG depth,
                                       const ScopedJpegReduction::Choose* now);

private:
    struct Result
    {
        HRESULT hr = E_FAIL;
        DecodedPicture picture;
        int32_t fileWidth = 0;
        int32_t fileHeight = 0;
        int scale = 1; // the JPEG scale it was decoded at
    };
    struct Pending
    {
        std::u16string path;
        LONG depth = 24;
        std::future<Result> result;
    };
    size_t m_most;
    std::deque<Pending> m_held;
};

/// For its lifetime, IBitmap::LoadFile on this thread takes its decodes from `ahead` when it
/// holds one of the file. Scopes nest; the innermost one decides.
class ScopedDecodeAhead
{
public:
    explicit ScopedDecodeAhead(DecodeAhead& ahead);
    ScopedDecodeAhead(const ScopedDecodeAhead&) = delete;
    ScopedDecodeAhead& operator=(const ScopedDecodeAhead&) = delete;
    ~ScopedDecodeAhead();

    /// The decodes of this thread's innermost scope, or null.
    static DecodeAhead* Current();

private:
    DecodeAhead& m_ahead;
    DecodeAhead* m_outer;
};
} // namespace jvxImage
