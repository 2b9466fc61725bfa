// The byte list of texts that drag and drop carries: each text ended by a zero byte, the whole
// ended by one more zero byte.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class PackedStrings
{
public:
    /// No buffer at all (used length 0).
    PackedStrings() = default;
    /// The empty list: the single zero byte.
    static PackedStrings EmptyList();

    /// Appends a text (up to its first zero byte); throws std::bad_alloc when memory runs out.
    void append(const std::string& text);
    const char* data() const { return m_bytes.data(); }
    size_t size() const { return m_bytes.size(); }

    /// The texts of `count` bytes into `texts` (cleared first): true for 0 bytes and for a list
    /// read to its final zero byte (or to one byte before the end), false for no bytes at all
    /// or a text without its zero byte.
    static bool parse(size_t count, const char* bytes, std::vector<std::string>& texts);

private:
    std::vector<char> m_bytes;
};
