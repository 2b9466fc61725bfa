// Archive: the binary stream of every job, design and settings record, with the encodings of
// fixed-width values, schema words, strings, VARIANTs and SAFEARRAYs, and its exceptions.
#pragma once

#include "platform/win/HResult.h"
#include "platform/win/Types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <ios>
#include <string>
#include <type_traits>

struct VARIANT;
struct SAFEARRAY;

/// Abstract over its medium (ArchiveStream over an IStream, ArchiveMemory over a memory block).
/// All values are little-endian and packed. Every failure throws Archive::Exception or one of
/// its subclasses; lengths and counts read from the medium are checked against the bytes left
/// before anything is allocated, so corrupt input gives EndOfFile or BadSchema, never a crash.
///
/// A medium may lend the encodings a window onto its memory: the bytes that follow the position
/// (for reading) or the room there (for writing). The encodings then copy fixed-width values and
/// strings straight from or into it, and call Read or Write only when it is used up. A medium
/// that opens a window folds what was taken from it into its position at the start of each of
/// its own operations, so raw Read, Write, Seek and SetSize see the position the encodings left.
class Archive
{
public:
    /// A failure of the medium or of a platform call. Derives from the standard stream failure
    /// (error code io_errc::stream); what() gives the text followed by ": iostream stream error".
    class Exception : public std::ios_base::failure
    {
    public:
        /// "Archive Exception [<system text of hr>]\n<file name>(<line>)".
        Exception(HRESULT hr, const char* file, int line);
        const char* what() const noexcept override;
        /// The failure's code: the medium's or platform call's, E_FAIL for the end of the data
        /// and bad records.
        HRESULT Error() const noexcept { return m_hr; }

    protected:
        explicit Exception(const std::string& text, HRESULT hr = E_FAIL);

    private:
        std::string m_what;
        HRESULT m_hr;
    };

    /// Fewer bytes than required could be read.
    class EndOfFile : public Exception
    {
    public:
        /// The bare text "End of file" (fixed-width, length and schema readers).
        EndOfFile();
        /// "Archive Exception [End of file]\n<file name>(<line>)".
        EndOfFile(const char* file, int line);
    };

    /// A record of an unknown version, or a value of a type the archive does not store.
    class BadSchema : public Exception
    {
    public:
        /// "Archive Exception [Bad schema]\n<file name>(<line>)" with the refusing code's place.
        BadSchema(const char* file, int line);
    };

    /// A stored value that cannot be: a type word that names no stored type, or an array whose
    /// element type or bounds are impossible. A damaged record rather than a newer one.
    class BadValue : public BadSchema
    {
    public:
        BadValue(const char* file, int line);
    };

    Archive() = default;
    /// A copy has no window (the medium that is copied gives its copy its own) and no text kept
    /// for reuse.
    Archive(const Archive&) noexcept {}
    Archive& operator=(const Archive&) noexcept { return *this; }
    virtual ~Archive();

    /// Reads up to `count` bytes; returns how many were read (0 at the end).
    virtual int Read(void* buffer, int count) = 0;
    /// Writes `count` bytes; returns how many were written.
    virtual int Write(const void* buffer, int count) = 0;
    /// Moves the position (origin 0 start, 1 current, 2 end); returns the new position.
    virtual int Seek(int offset, int origin) = 0;
    /// Sets the length of the medium; returns `size`.
    virtual int SetSize(int size) = 0;

    /// Cuts the medium at the current position; returns the new size.
    int Truncate();
    /// Empties the medium and rewinds it; returns 0.
    int Clear();
    /// The bytes between the position and the end of the medium (0 when the position is at or
    /// beyond the end). Uses Seek and restores the position.
    int Remaining();

    // Fixed-width values: exactly 1, 2, 4 or 8 bytes as they stand; a short read throws
    // EndOfFile ("End of file").
    void ReadByte(void* destination) { ReadExactly(destination, 1); }
    void ReadWord(void* destination) { ReadExactly(destination, 2); }
    void ReadDword(void* destination) { ReadExactly(destination, 4); }
    void ReadQword(void* destination) { ReadExactly(destination, 8); }

    /// Reads a trivially copyable value of 1, 2, 4 or 8 bytes.
    template <class T> void ReadValue(T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
        ReadExactly(&value, static_cast<int>(sizeof(T)));
    }
    /// Writes a trivially copyable value of 1, 2, 4 or 8 bytes.
    template <class T> void WriteValue(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T> &&
                      (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8));
        WriteBytes(&value, static_cast<int>(sizeof(T)));
    }

    /// The record's 2-byte schema word (high byte: major version).
    WORD ReadSchema();
    /// Writes a schema word (writers pass the major shifted into the high byte).
    void WriteSchema(WORD schema) { WriteValue(schema); }

    /// Marker returned by ReadStringLength for the UTF-16 prefix FF FE FF.
    static constexpr int64_t kUnicodeMarker = -1;
    /// The 1-, 3- or 7-byte length prefix of `n`.
    void WriteStringLength(uint32_t n);
    /// A length prefix: the length, or kUnicodeMarker after FF FE FF.
    int64_t ReadStringLength();

    /// An empty text as 00; 7-bit text in the 8-bit form; anything else in the UTF-16 form.
    void WriteString(const QString& text);
    /// The string in either form; 8-bit text is read as Windows-1252. Fewer bytes than the
    /// length announces throw EndOfFile naming this file and line.
    void ReadString(QString& text);
    /// The 8-bit form of the bytes as they are.
    void WriteStringA(const QByteArray& text);
    /// The string in either form; UTF-16 text is converted to Windows-1252.
    void ReadStringA(QByteArray& text);

    /// The VARIANT's 2-byte type and its value. VT_DISPATCH, VT_UNKNOWN, VT_BYREF without
    /// VT_ARRAY and unlisted types throw BadSchema after the type word was written.
    void WriteVariant(const VARIANT& value);
    /// Clears `value`, then reads a VARIANT. An array type with VT_BYREF is read as an array
    /// held by value. On any failure `value` is left VT_EMPTY. The storage of a text that the
    /// value held is used again for the text read.
    void ReadVariant(VARIANT& value);
    /// The array's element type, dimensions, bounds and element data (numeric types only). A
    /// dimension of 0 elements throws Exception after the bounds were written.
    void WriteSafeArray(SAFEARRAY* array);
    /// Reads an array record into `*array` (the caller owns the result). Dimension counts,
    /// bounds and element products are checked for overflow and against the bytes left.
    void ReadSafeArray(SAFEARRAY** array);

protected:
    /// Lengths up to this many bytes are read into a buffer at once; longer ones are first
    /// checked against the bytes left in the medium, so a corrupt length never allocates more
    /// than is there.
    static constexpr uint64_t kUncheckedLength = 1024;

    /// Reads exactly `count` bytes or throws EndOfFile (the bare form).
    void ReadExactly(void* destination, int count)
    {
        if (count > 0 && count <= m_readEnd - m_readNext)
        {
            std::memcpy(destination, m_readNext, static_cast<size_t>(count));
            m_readNext += count;
            return;
        }
        ReadThroughMedium(destination, count);
    }
    /// Writes `count` bytes (a short write is the medium's to report, as with Write).
    void WriteBytes(const void* source, int count)
    {
        if (count > 0 && count <= m_writeEnd - m_writeNext)
        {
            std::memcpy(m_writeNext, source, static_cast<size_t>(count));
            m_writeNext += count;
            return;
        }
        Write(source, count);
    }
    /// Throws EndOfFile(file, line) when fewer than `bytes` bytes are left in the medium.
    void RequireRemaining(uint64_t bytes, const char* file, int line);

    // The window, for the media. At most one of the two is open; opening one closes the other.
    void OpenReadWindow(const BYTE* next, const BYTE* end) noexcept
    {
        m_readNext = next;
        m_readEnd = end;
        m_writeNext = m_writeEnd = nullptr;
    }
    void OpenWriteWindow(BYTE* next, BYTE* end) noexcept
    {
        m_writeNext = next;
        m_writeEnd = end;
        m_readNext = m_readEnd = nullptr;
    }
    void CloseWindow() noexcept
    {
        m_readNext = m_readEnd = nullptr;
        m_writeNext = m_writeEnd = nullptr;
    }
    /// Where the next byte is read from the read window; null when it is not open.
    const BYTE* ReadWindowNext() const noexcept { return m_readNext; }
    /// Where the next byte goes in the write window; null when it is not open.
    BYTE* WriteWindowNext() const noexcept { return m_writeNext; }

private:
    void ReadThroughMedium(void* destination, int count);
    /// The bytes the read window still holds.
    int WindowBytes() const noexcept { return static_cast<int>(m_readEnd - m_readNext); }
    /// The room left in the write window.
    int WindowRoom() const noexcept { return static_cast<int>(m_writeEnd - m_writeNext); }

    /// The length prefixes of a string: its count of UTF-16 code units (`unicode` set) or bytes.
    int64_t ReadTextLength(bool& unicode);
    /// Reads the `length` code units or bytes of a string into `wide` or `narrow`.
    void ReadStringBody(bool unicode, int64_t length, QString& wide, QByteArray& narrow);

    const BYTE* m_readNext = nullptr;
    const BYTE* m_readEnd = nullptr;
    BYTE* m_writeNext = nullptr;
    BYTE* m_writeEnd = nullptr;
    // A short text of a VARIANT that ReadVariant overwrote, for the next text it reads.
    OLECHAR* m_keptText = nullptr;
};

/// The system's text of `hr` in 8 bits ("Unknown error" when it has none, and for the
/// program's own interface codes), with one trailing line end cut.
std::string SystemErrorTextA(HRESULT hr);
/// "Archive Exception [" + message + "]\n" + the file name after its last separator + "(" +
/// line + ")".
std::string FormatArchiveMessage(const std::string& message, const char* file, int line);
/// FormatArchiveMessage of SystemErrorTextA of `hr`.
std::string FormatArchiveError(HRESULT hr, const char* file, int line);

#include "shared/foundation/ArchiveMemory.h"
#include "shared/foundation/ArchiveStream.h"
