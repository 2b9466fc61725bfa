/*
 * Converts text in two passes through UTF-32: the first decodes the whole input, the second
 * encodes the result, so a bad source byte and a character missing from the target are each
 * replaced in their own place. Each pass loops over iconv, keeping what it wrote before it stopped
 * and then stepping over the offending input. An iconv error of another kind gives back the input
 * text whole, not a half-converted one.
 */
#include "folidex/data/CodePage.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <vector>

namespace
{
std::string IconvName(unsigned codePage)
{
    if (codePage == 65001)
        return "UTF-8";
    char name[32];
    std::snprintf(name, sizeof name, "CP%u", codePage);
    return name;
}

// Owns one iconv descriptor; copying is barred because two owners would close it twice.
class Iconv
{
public:
    Iconv(const std::string& to, const std::string& from) : m_handle(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_handle);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open signals failure by the value -1, not by null.
    bool ok() const { return m_handle != iconv_t(-1); }
    iconv_t get() const { return m_handle; }

private:
    iconv_t m_handle;
};

void AppendUtf32(std::string& out, uint32_t c)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((c >> (8 * i)) & 0xFF));
}
} // namespace

std::string ConvertCodePage(std::string_view text, unsigned from, unsigned to)
{
    if (text.empty())
        return std::string();
    if (from == 0 || to == 0 || from == to)
        return std::string(text);
    // The explicit LE form has a fixed byte order and no byte order mark, which AppendUtf32 and
    // the 4-byte steps below rely on.
    Iconv decode("UTF-32LE", IconvName(from));
    Iconv encode(IconvName(to), "UTF-32LE");
    if (!decode.ok() || !encode.ok())
        return std::string(text);

    // To UTF-32: a byte the source does not define stands for itself (1252's five holes) or
    // for U+FFFD.
    std::string wide;
    {
        std::vector<char> input(text.begin(), text.end());
        char* in = input.data();
        size_t inLeft = input.size();
        std::vector<char> buffer(4 * input.size() + 16);
        while (inLeft > 0)
        {
            char* out = buffer.data();
            size_t outLeft = buffer.size();
            const size_t rc = iconv(decode.get(), &in, &inLeft, &out, &outLeft);
            wide.append(buffer.data(), size_t(out - buffer.data()));
            // EILSEQ is an invalid sequence, EINVAL one cut off by the end of the text; in both
            // cases in points at its first byte. "abc" followed by a lone 0xC3 in UTF-8 gives
            // "abc" and U+FFFD.
            if (rc == size_t(-1) && (errno == EILSEQ || errno == EINVAL))
            {
                AppendUtf32(wide, from == 1252 ? uint32_t(static_cast<unsigned char>(*in)) : 0xFFFD);
                ++in;
                --inLeft;
                iconv(decode.get(), nullptr, nullptr, nullptr, nullptr);
            }
            else if (rc == size_t(-1) && errno != E2BIG)
                return std::string(text);
        }
    }
    // From UTF-32: a character the target lacks becomes "?".
    std::string result;
    char* in = wide.data();
    size_t inLeft = wide.size();
    std::vector<char> buffer(wide.size() + 16);
    while (inLeft > 0)
    {
        char* out = buffer.data();
        size_t outLeft = buffer.size();
        const size_t rc = iconv(encode.get(), &in, &inLeft, &out, &outLeft);
        result.append(buffer.data(), size_t(out - buffer.data()));
        if (rc == size_t(-1) && (errno == EILSEQ || errno == EINVAL))
        {
            result.push_back('?');
            // One UTF-32 character is skipped; taking the smaller value keeps inLeft from going
            // below zero.
            const size_t skip = inLeft < 4 ? inLeft : 4;
            in += skip;
            inLeft -= skip;
            iconv(encode.get(), nullptr, nullptr, nullptr, nullptr);
        }
        else if (rc == size_t(-1) && errno != E2BIG)
            return std::string(text);
    }
    return result;
}

std::string FromDbCodePage(std::string_view text, unsigned codePage)
{
    return ConvertCodePage(text, codePage, kAnsiCodePage);
}

std::string ToDbCodePage(std::string_view text, unsigned codePage)
{
    return ConvertCodePage(text, kAnsiCodePage, codePage);
}
