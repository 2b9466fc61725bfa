// The archive reading the viewer needs for the template files it prints, without Qt: numbers,
// 16-byte identifiers and the 8-bit texts of the framework's archive form, read from a COM
// stream.
#pragma once

#include "platform/storage/Interfaces.h"
#include "platform/win/HResult.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ios>
#include <string>

namespace folidex
{
class Archive
{
public:
    /// A failed read: "Archive Exception [<message>]\n<file>(<line>)".
    class Exception : public std::ios_base::failure
    {
    public:
        Exception(HRESULT code, const std::string& message, const char* file, int line);
        const char* what() const noexcept override { return m_text.c_str(); }
        HRESULT code() const noexcept { return m_code; }

    private:
        HRESULT m_code;
        std::string m_text;
    };
    /// Fewer bytes than asked for.
    class EndOfFile : public Exception
    {
    public:
        EndOfFile(const char* file, int line);
    };

    virtual ~Archive() = default;
    /// Up to `count` bytes; the number read (0 at the end).
    virtual size_t Read(void* buffer, size_t count) = 0;

    uint16_t ReadWord();
    uint32_t ReadDword();
    std::array<uint8_t, 16> ReadIdentifier();
    /// A text of the framework's archive form: a length prefix of 1 byte below 255, else 0xFF
    /// and 2 bytes, else 0xFF 0xFFFF and 4 bytes; 0xFF 0xFFFE announces 2-byte characters,
    /// whose count follows in the same form and which come back as UTF-8. 8-bit texts are taken
    /// as stored.
    std::string ReadStringA();

protected:
    void ReadExactly(void* buffer, size_t count);

private:
    /// A length prefix; -1 for the tag of 2-byte characters.
    int64_t ReadLength();
};

/// An Archive over a COM stream, which it holds a reference to.
class ArchiveStream : public Archive
{
public:
    /// A null stream throws Archive::Exception with E_POINTER.
    explicit ArchiveStream(ISequentialStream* stream);
    ~ArchiveStream() override;
    ArchiveStream(const ArchiveStream&) = delete;
    ArchiveStream& operator=(const ArchiveStream&) = delete;
    /// The stream's Read; a failure throws Archive::Exception with its HRESULT.
    size_t Read(void* buffer, size_t count) override;

private:
    ISequentialStream* m_stream;
};
} // namespace folidex
