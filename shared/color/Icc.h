// Reading ICC colour profiles just far enough for the program: the header check, the walk of the
// tag directory and the four descriptive texts. Every count and offset read from a profile is
// checked before it is used; problems are result codes, never exceptions (except lack of memory).
#pragma once

#include "platform/win/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace jvx
{
/// Result codes shared by readers, the parser and the read-functions.
enum iccErr : int
{
    iccOk = 0,          // success / continue
    iccStop = 1,        // a callback ended the walk (header refused, or all wanted tags read)
    iccSkip = 2,        // callback: skip this tag
    iccNeedBuffer = 3,  // reader: the caller allocates a buffer and asks again
    iccIoError = -1,    // reader: input/output error (the reader keeps the system error)
    iccEndOfData = -2,  // reader: end of data
    iccNotProfile = -3, // too short for a header, or no 'acsp'
    iccMalformed = -4,  // directory or tag out of bounds, misaligned, too large, bad text counts
    iccNotHandled = -5, // tag type not handled
};

/// A source of profile bytes.
struct iccReader
{
    virtual ~iccReader() = default;
    /// Reads `length` bytes at `offset`. With `buffer` set the reader fills it; with `buffer`
    /// null it either answers iccNeedBuffer or points `buffer` at bytes of its own that stay valid
    /// while the reader lives.
    virtual int read(uint32_t offset, const uint8_t*& buffer, uint32_t length) = 0;
};

/// What a walk does with a profile.
struct iccReadFn
{
    virtual ~iccReadFn() = default;
    /// The 128 header bytes (big-endian, unchanged): 0 goes on, anything else stops with it.
    virtual int header(const uint8_t* bytes) = 0;
    /// Called with null `data` to ask whether the tag is wanted (0 wanted, 2 skip, anything else
    /// stops), and when wanted once more with its bytes (0 or 2 go on, anything else stops).
    virtual int tag(uint32_t signature, const uint8_t* data, uint32_t size) = 0;
};
} // namespace jvx

/// A four-character signature as it is stored (big-endian): IccSig("desc").
constexpr uint32_t IccSig(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

/// The largest directory and the largest tag a walk accepts.
constexpr uint32_t IccMaxTags = 5000;
constexpr uint32_t IccMaxTagSize = 524288;

/// Walks a profile: header, directory, wanted tags. Returns a code of jvx::iccErr.
int iccParse(jvx::iccReader& reader, jvx::iccReadFn& fn);

/// A decoded text tag: the ASCII part, the first Unicode part and the script part.
struct IccText
{
    std::string ascii;
    std::u16string unicode;
    bool hasUnicode = false;
    std::string script;
    uint16_t scriptCode = 0;
};

/// Decodes a 'desc' or 'text' tag (whole tag bytes, type signature first). 0 on success;
/// -4 malformed, -5 for 'mluc' and every other type.
int iccDecodeText(const uint8_t* data, uint32_t size, IccText& text);

/// Reads the description, manufacturer, model and copyright texts, optionally refusing
/// profiles of other device classes or data colour spaces (zero-terminated lists).
class iccReadDesc : public jvx::iccReadFn
{
public:
    explicit iccReadDesc(const uint32_t* classes = nullptr, const uint32_t* spaces = nullptr)
        : m_classes(classes), m_spaces(spaces)
    {
    }

    int header(const uint8_t* bytes) override;
    int tag(uint32_t signature, const uint8_t* data, uint32_t size) override;

    bool seenDescription = false, seenManufacturer = false, seenModel = false, seenCopyright = false;
    std::string description, manufacturer, model, copyright; // 8-bit texts (the system code page)
    /// From the header (0 until a header was seen).
    uint32_t deviceClass = 0, colorSpace = 0;

private:
    const uint32_t* m_classes;
    const uint32_t* m_spaces;
};

/// Profile bytes from a file.
class iccFileReader : public jvx::iccReader
{
public:
    iccFileReader() = default;
    iccFileReader(const iccFileReader&) = delete;
    iccFileReader& operator=(const iccFileReader&) = delete;
    ~iccFileReader() override;

    /// Opens the file for reading (closing any open one); false with the system error kept.
    bool open(const std::u16string& path);
    int read(uint32_t offset, const uint8_t*& buffer, uint32_t length) override;
    DWORD lastError() const { return m_error; }

private:
    int m_fd = -1;
    DWORD m_error = 0;
};

/// Profile bytes held in memory (a profile read from a job or a test's bytes).
class iccMemoryReader : public jvx::iccReader
{
public:
    iccMemoryReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int read(uint32_t offset, const uint8_t*& buffer, uint32_t length) override;

private:
    const uint8_t* m_data;
    size_t m_size;
};
