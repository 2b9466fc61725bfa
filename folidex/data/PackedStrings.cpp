/*
 * Once there is a buffer, its last byte is the end mark of the whole list: an append works in
 * front of it, and parse stops at it.
 */
#include "folidex/data/PackedStrings.h"

#include <cstring>

PackedStrings PackedStrings::EmptyList()
{
    PackedStrings list;
    list.m_bytes.assign(1, '\0');
    return list;
}

void PackedStrings::append(const std::string& text)
{
    const size_t length = std::strlen(text.c_str());
    if (m_bytes.empty())
        m_bytes.assign(1, '\0');
    const size_t used = m_bytes.size();
    m_bytes.reserve(used + length + 1);
    // With "ab" in the list, used is 4 and "c" goes in at offset 3, before the end mark.
    m_bytes.insert(m_bytes.begin() + std::ptrdiff_t(used - 1), text.c_str(), text.c_str() + length);
    m_bytes.insert(m_bytes.begin() + std::ptrdiff_t(used - 1 + length), '\0');
}

bool PackedStrings::parse(size_t count, const char* bytes, std::vector<std::string>& texts)
{
    texts.clear();
    if (count == 0)
        return true;
    if (!bytes)
        return false;
    size_t at = 0;
    // A single remaining byte is taken as the end mark, unread.
    while (count - at >= 2)
    {
        const void* end = std::memchr(bytes + at, '\0', count - at);
        if (!end)
            return false;
        const size_t length = size_t(static_cast<const char*>(end) - (bytes + at));
        texts.emplace_back(bytes + at, length);
        at += length + 1;
    }
    return true;
}
