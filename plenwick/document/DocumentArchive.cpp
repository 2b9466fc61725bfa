// The document records' archive encodings over the foundation's Archive.
#include "plenwick/document/DocumentArchive.h"

#include "shared/foundation/Archive.h"
#include "shared/foundation/ArchiveSchema.h"
#include "shared/foundation/TextFunctions.h"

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
        if (ar.PeekBytes(1 + count))
        {
            QString text(count, Qt::Uninitialized);
            if (count == 0 ||
                archive_detail::WidenBytes(field + 1, count, reinterpret_cast<char16_t*>(text.data())))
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
