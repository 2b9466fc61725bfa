// The document records' archive encodings over the foundation's Archive.
#include "plenwick/document/DocumentArchive.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"
#include "shared/foundation/TextFunctions.h"

#include <cstdint>
#include <cstring>

namespace
{
// A VARIANT text: the type word, the 4-byte byte length, then the bytes.
constexpr int kTextHead = 6;
} // namespace

uint16_t doc_archive::ReadSchema(Archive& ar)
{
    return ar.ReadSchema();
}
uint16_t doc_archive::ReadKnownSchema(Archive& ar, const char* source, int line, int highestMajor)
{
    return ::ReadKnownSchema(ar, source, line, highestMajor);
}
void doc_archive::WriteSchema(Archive& ar, uint16_t schema)
{
    ar.WriteSchema(schema);
}

void doc_archive::ThrowBadSchema(const char* source, int line)
{
    throw Archive::BadSchema(source, line);
}

void doc_archive::ThrowBadValue(const char* source, int line)
{
    throw Archive::BadValue(source, line);
}

uint8_t doc_archive::ReadByte(Archive& ar)
{
    uint8_t v = 0;
    ar.ReadValue(v);
    return v;
}
void doc_archive::WriteByte(Archive& ar, uint8_t value)
{
    ar.WriteValue(value);
}

int32_t doc_archive::ReadInt32(Archive& ar)
{
    int32_t v = 0;
    ar.ReadValue(v);
    return v;
}
void doc_archive::WriteInt32(Archive& ar, int32_t value)
{
    ar.WriteValue(value);
}

float doc_archive::ReadFloat(Archive& ar)
{
    float v = 0;
    ar.ReadValue(v);
    return v;
}
void doc_archive::WriteFloat(Archive& ar, float value)
{
    ar.WriteValue(value);
}

double doc_archive::ReadDouble(Archive& ar)
{
    double v = 0;
    ar.ReadValue(v);
    return v;
}
void doc_archive::WriteDouble(Archive& ar, double value)
{
    ar.WriteValue(value);
}

void doc_archive::ReadBytes(Archive& ar, void* buffer, int32_t size)
{
    auto* p = static_cast<char*>(buffer);
    while (size > 0)
    {
        const int n = ar.Read(p, size);
        if (n <= 0)
            throw Archive::EndOfFile();
        p += n;
        size -= n;
    }
}

void doc_archive::WriteBytes(Archive& ar, const void* buffer, int32_t size)
{
    if (size > 0)
        ar.Write(buffer, size);
}

QString doc_archive::ReadString(Archive& ar)
{
    // Seven-bit text behind a 1-byte length, as most are, with its bytes in the window: widened
    // from there into the new text. Anything else is read by the archive.
    if (const BYTE* field = ar.PeekBytes(1); field && field[0] != 0xFF)
    {
        const int count = field[0];
        if (count == 0)
        {
            // The empty text the archive reads, which is not the null one. A literal's text is
            // static data, so its copies take no count (a text made empty has one).
            ar.SkipPeeked(1);
            return QStringLiteral("");
        }
        if (ar.PeekBytes(1 + count))
        {
            QString text(count, Qt::Uninitialized);
            auto* units = reinterpret_cast<char16_t*>(text.data());
            if (count <= 16 ? archive_detail::WidenShortText(field + 1, static_cast<unsigned>(count), units)
                            : archive_detail::WidenBytes(field + 1, count, units))
            {
                ar.SkipPeeked(1 + count);
                return text;
            }
        }
    }
    QString text;
    ar.ReadString(text);
    return text;
}
void doc_archive::ReadString(Archive& ar, QString& text)
{
    ar.ReadString(text);
}
void doc_archive::WriteString(Archive& ar, const QString& text)
{
    ar.WriteString(text);
}

void doc_archive::ReadVariant(Archive& ar, VARIANT& value)
{
    ar.ReadVariant(value);
}

bool doc_archive::PeekKeyedValues(Archive& ar, int32_t count, size_t& texts, size_t& textBytes)
{
    texts = textBytes = 0;
    const BYTE* const start = ar.PeekBytes(0);
    // Whether the window holds `more` bytes after the first `at`.
    const auto holds = [&ar](int64_t at, int64_t more)
    { return at + more <= INT32_MAX && ar.PeekBytes(int(at + more)); };
    // The most bytes that an entry's id record in the short form and its value's head take:
    // where the window holds as many more, the entry's bytes up to its value's own need no
    // checks of their own.
    constexpr int64_t kMostHeads = 3 + 0xFE + kTextHead;
    int64_t at = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const bool roomy = holds(at, kMostHeads);
        // The id's schema word, then its text's length byte (0xFF starts the longer forms) and
        // its bytes; then the value's type word.
        if ((!roomy && !holds(at, 3)) || start[at + 2] == 0xFF)
            return false;
        at += 3 + start[at + 2];
        if (!roomy && !holds(at, 2))
            return false;
        VARTYPE vt = VT_EMPTY;
        std::memcpy(&vt, start + at, sizeof(vt));
        if (vt == VT_BSTR)
        {
            if (!roomy && !holds(at, kTextHead))
                return false;
            DWORD length = 0;
            std::memcpy(&length, start + at + sizeof(vt), sizeof(length));
            if (length > kMaxBstrByteLength)
                return false;
            at += kTextHead + int64_t(length);
            if (length > 0)
            {
                ++texts;
                textBytes += length;
            }
        }
        else
        {
            const int size = archive_detail::FixedSize(vt);
            if (size < 0)
                return false;
            at += 2 + size;
        }
    }
    return holds(at, 0);
}

const BYTE* doc_archive::TakeWindowText(Archive& ar, UINT& bytes)
{
    const BYTE* head = ar.PeekBytes(kTextHead);
    if (!head)
        return nullptr;
    VARTYPE vt = VT_EMPTY;
    std::memcpy(&vt, head, sizeof(vt));
    DWORD length = 0;
    std::memcpy(&length, head + sizeof(vt), sizeof(length));
    if (vt != VT_BSTR || length == 0 || length > kMaxBstrByteLength || !ar.PeekBytes(kTextHead + int(length)))
        return nullptr;
    ar.SkipPeeked(kTextHead + int(length));
    bytes = length;
    return head + kTextHead;
}

void doc_archive::WriteVariant(Archive& ar, const VARIANT& value)
{
    ar.WriteVariant(value);
}

QByteArray doc_archive::ToAnsi(const QString& text)
{
    return ::ToAnsi(text);
}

void doc_archive::ReadRecord(const QByteArray& bytes, const std::function<void(Archive&)>& read)
{
    QByteArray copy = bytes; // the archive borrows a block it may not change
    ArchiveMemory ar(copy.data(), static_cast<int>(copy.size()));
    read(ar);
}

QByteArray doc_archive::WriteRecord(const std::function<void(Archive&)>& write)
{
    ArchiveMemory ar(4000);
    write(ar);
    return QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size());
}
