// Builds small ICC profiles for the tests: a header, a tag directory and tag data, with every
// field open to damage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Tags are kept in the order they were added, and Build gives them offsets in that order. Nothing
// is checked, so a test can build a wrong class or space through the fields, or damage the
// finished bytes with Set32. Signatures must have at least four characters, with spaces as
// padding, as in "RGB ".
struct IccBuilder
{
    struct Tag
    {
        std::string signature;
        std::vector<uint8_t> data;
    };
    std::string deviceClass = "mntr";
    std::string colorSpace = "RGB ";
    std::vector<Tag> tags;

    // Highest byte first, as ICC files store their numbers.
    static void Put32(std::vector<uint8_t>& b, uint32_t v)
    {
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(v >> s));
    }
    // Overwrites four existing bytes without growing the vector or checking bounds: at + 4 must
    // not exceed b.size().
    static void Set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
    // Takes the first four characters whatever the length; a shorter string would be read past its
    // end.
    static void PutSig(std::vector<uint8_t>& b, const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.begin() + 4);
    }

    /// A 'desc' tag: ASCII text (with its zero), optional UTF-16BE text, no script text.
    static std::vector<uint8_t> Desc(const std::string& ascii, const std::u16string& unicode = {})
    {
        std::vector<uint8_t> b;
        PutSig(b, "desc");
        Put32(b, 0);
        // The count includes the closing zero: "abc" gives 4, with the text at offset 12 and its
        // zero at 15. An empty text has count 0 and no zero at all.
        Put32(b, ascii.empty() ? 0 : uint32_t(ascii.size() + 1));
        if (!ascii.empty())
        {
            b.insert(b.end(), ascii.begin(), ascii.end());
            b.push_back(0);
        }
        Put32(b, 0); // language
        // Counts UTF-16 units with the closing zero, not bytes: u"sRGB" gives 5 for 10 bytes.
        // After "abc" this field lies at offset 20.
        Put32(b, unicode.empty() ? 0 : uint32_t(unicode.size() + 1));
        for (char16_t c : unicode)
        {
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c));
        }
        if (!unicode.empty())
        {
            b.push_back(0);
            b.push_back(0);
        }
        b.push_back(0);
        b.push_back(0);             // script code
        b.push_back(0);             // script count
        b.resize(b.size() + 67, 0); // the script text field of a version 2 profile
        return b;
    }
    static std::vector<uint8_t> Text(const std::string& text)
    {
        std::vector<uint8_t> b;
        PutSig(b, "text");
        Put32(b, 0);
        b.insert(b.end(), text.begin(), text.end());
        b.push_back(0);
        return b;
    }
    /// A one-record 'mluc' tag in UTF-16BE.
    static std::vector<uint8_t> Mluc(const std::u16string& text)
    {
        std::vector<uint8_t> b;
        PutSig(b, "mluc");
        Put32(b, 0);
        Put32(b, 1);
        // The size of one record: language and country of two bytes each, then length and offset
        // of four each.
        Put32(b, 12);
        b.push_back('e'), b.push_back('n'), b.push_back('U'), b.push_back('S');
        // Here the length is in bytes, and the text has no closing zero.
        Put32(b, uint32_t(text.size() * 2));
        // The text starts after 8 bytes of type, 4 of record count, 4 of record size and the
        // 12-byte record: 28.
        Put32(b, 28);
        for (char16_t c : text)
        {
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c));
        }
        return b;
    }

    /// An 'XYZ ' tag of one value.
    static std::vector<uint8_t> Xyz(double x, double y, double z)
    {
        std::vector<uint8_t> b;
        PutSig(b, "XYZ ");
        Put32(b, 0);
        // Signed fixed point with 16 fraction bits. The cast cuts towards zero, so half a unit is
        // added away from zero first: 0.9642 gives 63189.8 and is stored as 63190.
        for (double v : {x, y, z})
            Put32(b, uint32_t(int32_t(v * 65536.0 + (v < 0 ? -0.5 : 0.5))));
        return b;
    }
    /// A 'curv' tag of one gamma.
    static std::vector<uint8_t> Gamma(double gamma)
    {
        std::vector<uint8_t> b;
        PutSig(b, "curv");
        Put32(b, 0);
        Put32(b, 1);
        // Fixed point with 8 fraction bits: 2.2 gives 563.2 and is stored as 563, which reads back
        // as about 2.199. The gamma must stay below 256 to fit.
        const uint16_t g = uint16_t(gamma * 256.0 + 0.5);
        b.push_back(uint8_t(g >> 8));
        b.push_back(uint8_t(g));
        b.push_back(0);
        b.push_back(0);
        return b;
    }
    /// The colorant, curve and white point tags of an sRGB-like matrix profile, which LittleCMS
    /// can draw from.
    IccBuilder& AddSrgbColorants()
    {
        // The three colorants below add up to this white within rounding: in X, 0.4361 + 0.3851 +
        // 0.1431 = 0.9643.
        Add("wtpt", Xyz(0.9642, 1.0, 0.8249));
        Add("rXYZ", Xyz(0.4361, 0.2225, 0.0139)).Add("gXYZ", Xyz(0.3851, 0.7169, 0.0971));
        Add("bXYZ", Xyz(0.1431, 0.0606, 0.7141));
        return Add("rTRC", Gamma(2.2)).Add("gTRC", Gamma(2.2)).Add("bTRC", Gamma(2.2));
    }

    IccBuilder& Add(const std::string& sig, std::vector<uint8_t> data)
    {
        tags.push_back({sig, std::move(data)});
        return *this;
    }

    std::vector<uint8_t> Build() const
    {
        std::vector<uint8_t> b(128, 0);
        b[8] = 2; // version 2.1
        b[9] = 0x10;
        for (int i = 0; i < 4; ++i)
        {
            b[size_t(12 + i)] = uint8_t(deviceClass[size_t(i)]);
            b[size_t(16 + i)] = uint8_t(colorSpace[size_t(i)]);
            b[size_t(20 + i)] = uint8_t("XYZ "[i]);
            b[size_t(36 + i)] = uint8_t("acsp"[i]);
        }
        Put32(b, uint32_t(tags.size()));
        // Tag data starts after the header, the 4-byte count and 12 bytes for each entry: four
        // tags put the first at 180.
        size_t offset = 132 + tags.size() * 12;
        std::vector<uint8_t> data;
        for (const Tag& t : tags)
        {
            PutSig(b, t.signature);
            // The offset must be taken before this tag's data is appended, while data.size() is
            // still where it will start.
            Put32(b, uint32_t(offset + data.size()));
            // The real size goes into the directory; the zeros added below lie between tags and
            // only keep the next offset a multiple of 4, which the parser demands.
            Put32(b, uint32_t(t.data.size()));
            data.insert(data.end(), t.data.begin(), t.data.end());
            while (data.size() % 4)
                data.push_back(0);
        }
        b.insert(b.end(), data.begin(), data.end());
        // The total is known only now, so it replaces the zeros at the start of the header.
        Set32(b, 0, uint32_t(b.size()));
        return b;
    }
};
