// Archive: the binary stream of every job, design and settings record, with the encodings of
// fixed-width values, schema words, strings, VARIANTs and SAFEARRAYs, and its exceptions.
#pragma once

#include "shared/foundation/ArchiveDetail.h"

#include "platform/com/Variant.h"
#include "platform/win/HResult.h"
#include "platform/win/Types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <ios>
#include <string>
#include <type_traits>
#include <utility>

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

    /// The next `count` bytes to be read, where the read window holds all of them; null when it
    /// does not (or none is open). Nothing is taken: a reader that recognizes a field by its
    /// bytes takes them with SkipPeeked, and reads it with the encodings otherwise.
    const BYTE* PeekBytes(int count) const noexcept
    {
        return count <= m_readEnd - m_readNext ? m_readNext : nullptr;
    }
    /// Moves past `count` bytes that PeekBytes has just shown.
    void SkipPeeked(int count) noexcept { m_readNext += count; }

    /// The record's 2-byte schema word (high byte: major version).
    WORD ReadSchema()
    {
        WORD schema = 0;
        ReadExactly(&schema, 2);
        return schema;
    }
    /// Writes a schema word (writers pass the major shifted into the high byte).
    void WriteSchema(WORD schema) { WriteValue(schema); }

    /// Marker returned by ReadStringLength for the UTF-16 prefix FF FE FF.
    static constexpr int64_t kUnicodeMarker = -1;
    /// The 1-, 3- or 7-byte length prefix of `n`.
    void WriteStringLength(uint32_t n);
    /// A length prefix: the length, or kUnicodeMarker after FF FE FF.
    int64_t ReadStringLength();

    /// An empty text as 00; 7-bit text in the 8-bit form; anything else in the UTF-16 form.
    PW_ARCHIVE_INLINE void WriteString(const QString& text)
    {
        // Short seven-bit text, by far the most common, with room in the window: narrowed
        // straight into it behind its 1-byte length, which follows once the text proved
        // seven-bit (other text is then written over it in the UTF-16 form).
        BYTE* next = m_writeNext;
        const auto length = static_cast<unsigned>(text.size());
        if (length - 1 < kInlineTextLength && length < static_cast<unsigned>(m_writeEnd - next) &&
            archive_detail::NarrowShortText(reinterpret_cast<const char16_t*>(text.constData()), length,
                                            next + 1))
        {
            next[0] = static_cast<BYTE>(length);
            m_writeNext = next + 1 + length;
            return;
        }
        WriteAnyString(text);
    }
    /// The string in either form; 8-bit text is read as Windows-1252. Fewer bytes than the
    /// length announces throw EndOfFile naming this file and line.
    PW_ARCHIVE_INLINE void ReadString(QString& text)
    {
        // Short seven-bit text, by far the most common, with its 1-byte length in the window,
        // read into a target that holds a text of its own of that length (as it does when
        // records of one kind are read one after another): widened in place. Other text is
        // read over it from the start.
        const BYTE* next = m_readNext;
        if (next != m_readEnd)
        {
            const unsigned count = next[0];
            if (count - 1 < kInlineTextLength && count < static_cast<unsigned>(m_readEnd - next) &&
                text.size() == static_cast<int>(count) && text.isDetached() &&
                archive_detail::WidenShortText(next + 1, count, reinterpret_cast<char16_t*>(text.data())))
            {
                m_readNext = next + 1 + count;
                return;
            }
        }
        ReadAnyString(text);
    }
    /// The 8-bit form of the bytes as they are.
    void WriteStringA(const QByteArray& text);
    /// The string in either form; UTF-16 text is converted to Windows-1252.
    void ReadStringA(QByteArray& text);

    /// The VARIANT's 2-byte type and its value. VT_DISPATCH, VT_UNKNOWN, VT_BYREF without
    /// VT_ARRAY and unlisted types throw BadSchema after the type word was written.
    PW_ARCHIVE_INLINE void WriteVariant(const VARIANT& value)
    {
        // The common values with room in the window are written there in one piece: short
        // texts, the most common value, and numbers of 4 or 8 bytes.
        BYTE* next = m_writeNext;
        const VARTYPE vt = value.vt;
        if (vt == VT_BSTR)
        {
            const UINT bytes = SysStringByteLen(value.bstrVal);
            if (bytes - 1 < kInlineTextBytes && bytes + 6 <= static_cast<UINT>(m_writeEnd - next))
            {
                std::memcpy(next, &vt, 2);
                std::memcpy(next + 2, &bytes, 4);
                archive_detail::CopyShortBytes(next + 6, value.bstrVal, bytes);
                m_writeNext = next + 6 + bytes;
                return;
            }
        }
        else if (const int size = archive_detail::FixedSize(vt);
                 (size == 4 || size == 8) && size + 2 <= m_writeEnd - next)
        {
            std::memcpy(next, &vt, 2);
            if (size == 4)
                std::memcpy(next + 2, &value.lVal, 4);
            else
                std::memcpy(next + 2, &value.llVal, 8);
            m_writeNext = next + 2 + size;
            return;
        }
        WriteAnyVariant(value);
    }
    /// Clears `value`, then reads a VARIANT. An array type with VT_BYREF is read as an array
    /// held by value. On any failure `value` is left VT_EMPTY. The storage of a text that the
    /// value held is used again for the text read.
    PW_ARCHIVE_INLINE void ReadVariant(VARIANT& value)
    {
        // The common values with their bytes in the window, read into a value that owns nothing
        // but perhaps a text. A short text, the most common value, is written over a text of the
        // same byte length that the value holds (as it does when records of one kind are read
        // one after another) or that was kept from an earlier value, or else made new in a value
        // that holds no text; a number of 4 or 8 bytes is copied, and a text the value held is
        // kept for the next text.
        const BYTE* next = m_readNext;
        const VARTYPE held = value.vt;
        if (m_readEnd - next >= 6 && (held == VT_BSTR || archive_detail::OwnsNothing(held)))
        {
            VARTYPE vt;
            std::memcpy(&vt, next, 2);
            if (vt == VT_BSTR)
            {
                DWORD bytes;
                std::memcpy(&bytes, next + 2, 4);
                BSTR& place = held == VT_BSTR ? value.bstrVal : m_keptText;
                if (bytes - 1 < kInlineTextBytes && bytes <= static_cast<DWORD>(m_readEnd - next - 6))
                {
                    BSTR text = nullptr;
                    if (SysStringByteLen(place) == bytes)
                    {
                        text = std::exchange(place, nullptr);
                        archive_detail::CopyShortBytes(text, next + 6, bytes);
                    }
                    else if (held != VT_BSTR)
                    {
                        // Into a value that holds no text: a new one made from the bytes.
                        text = SysAllocStringByteLen(reinterpret_cast<const char*>(next + 6), bytes);
                    }
                    if (text)
                    {
                        value.wReserved1 = value.wReserved2 = value.wReserved3 = 0;
                        value.bstrVal = text;
                        value.vt = VT_BSTR;
                        m_readNext = next + 6 + bytes;
                        return;
                    }
                }
            }
            else if (const int size = archive_detail::FixedSize(vt);
                     (size == 4 || size == 8) && size + 2 <= m_readEnd - next &&
                     (held != VT_BSTR ||
                      (!m_keptText && SysStringByteLen(value.bstrVal) <= archive_detail::kMaxKeptTextBytes)))
            {
                if (held == VT_BSTR)
                    m_keptText = value.bstrVal;
                value.wReserved1 = value.wReserved2 = value.wReserved3 = 0;
                value.llVal = 0;
                if (size == 4)
                    std::memcpy(&value.lVal, next + 2, 4);
                else
                    std::memcpy(&value.llVal, next + 2, 8);
                value.vt = vt;
                m_readNext = next + 2 + size;
                return;
            }
        }
        ReadAnyVariant(value);
    }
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
    /// The longest strings (in characters) and VARIANT texts (in bytes) that the inline
    /// encodings copy themselves.
    static constexpr unsigned kInlineTextLength = 16;
    static constexpr unsigned kInlineTextBytes = 64;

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
    /// WriteString, WriteVariant, ReadString and ReadVariant for every case; the public ones
    /// take the common cases with their bytes in the window themselves.
    void WriteAnyString(const QString& text);
    void WriteAnyVariant(const VARIANT& value);
    void ReadAnyString(QString& text);
    void ReadAnyVariant(VARIANT& value);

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
