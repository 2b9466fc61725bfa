/*
 * Holds what the back ends of the database share: the picture record's constructors, a default
 * search for a picture file in use, and the making of record keys. NewRecordKey draws random
 * bytes, marks them as a version 4 identifier and leaves RecordKeyOf to spell the number as text.
 */
#include "folidex/data/Db.h"

#include "platform/win/Random.h"

#include <algorithm>
#include <cstring>

// kind is declared before fileName and so is set first, while name is still unmoved.
Db::SubjectImage::SubjectImage(std::string name) : kind(name.empty() ? 0 : 1), fileName(std::move(name)) {}

// A name with zero bytes still gives kind 2; only an empty name together with no bytes gives 0.
Db::SubjectImage::SubjectImage(std::string name, size_t bytes,
                               std::shared_ptr<const std::vector<uint8_t>> buffer)
    : kind(name.empty() && bytes == 0 ? 0 : 2), fileName(std::move(name)), size(bytes),
      data(std::move(buffer))
{
}

namespace
{
bool SameIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y)
                                              {
                                                  const auto lower = [](char c)
                                                  { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
                                                  return lower(x) == lower(y);
                                              });
}
} // namespace

bool Db::imageFileNamedByOther(const std::string& fileName, const std::string& exceptKey)
{
    struct Keys : SubjectsQuery_Callback
    {
        std::vector<std::string> keys;
        void onSubject(const std::string& key, std::string&, VariantList&) override { keys.push_back(key); }
    } all;
    // Keys are gathered first, so queryImage is not called from inside the running query.
    newSubjectsQuery()->query(nullptr, all);
    for (const std::string& key : all.keys)
        if (key != exceptKey && SameIgnoringAsciiCase(queryImage(key).fileName, fileName))
            return true;
    return false;
}

Db::Errno::Errno(int number) : Error(std::strerror(number)), m_number(number) {}

std::string RecordKeyOf(uint64_t high, uint64_t low)
{
    // Base 36 of the 128-bit number, by long division of its four 32-bit parts.
    uint32_t parts[4] = {uint32_t(high >> 32), uint32_t(high), uint32_t(low >> 32), uint32_t(low)};
    // 25 digits are enough: 36^25 is a little over 2^129.
    std::string key(25, '0');
    for (int i = 0; i < 25; ++i)
    {
        uint64_t remainder = 0;
        for (uint32_t& part : parts)
        {
            // The remainder is below 36, so value / 36 fits in 32 bits. The number 37 leaves 1 in
            // the first round and 1 in the second, giving "11" followed by 23 zeros.
            const uint64_t value = (remainder << 32) | part;
            part = uint32_t(value / 36);
            remainder = value % 36;
        }
        key[size_t(i)] = char(remainder < 10 ? '0' + remainder : 'A' + (remainder - 10));
    }
    return key;
}

std::string NewRecordKey()
{
    // A random (version 4) identifier, read as the system's GUID is read: Data1, Data2 and Data3
    // as the high 64 bits, the eight Data4 bytes as a little-endian 64-bit number.
    uint8_t bytes[16];
    GenRandomBytes(bytes, sizeof bytes);
    bytes[6] = uint8_t((bytes[6] & 0x0F) | 0x40);
    bytes[8] = uint8_t((bytes[8] & 0x3F) | 0x80);
    uint64_t high = 0, low = 0;
    for (int i = 0; i < 8; ++i)
        high = (high << 8) | bytes[i];
    for (int i = 15; i >= 8; --i)
        low = (low << 8) | bytes[i];
    return RecordKeyOf(high, low);
}
