// Small helpers of the document tests: memory archives, byte fixtures and a scripted random source.
#pragma once

#include "shared/foundation/Archive.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <vector>

/// Writes a record into a memory archive and returns its bytes.
inline QByteArray WriteBytes(const std::function<void(Archive&)>& write)
{
    ArchiveMemory ar(4000);
    write(ar);
    return QByteArray(reinterpret_cast<const char*>(ar.Data()), ar.Size());
}

/// Reads a record from bytes.
inline void ReadBytes(QByteArray bytes, const std::function<void(Archive&)>& read)
{
    ArchiveMemory ar(bytes.data(), static_cast<int>(bytes.size()));
    read(ar);
}

/// Little-endian fixture building.
struct Bytes
{
    QByteArray data;
    Bytes& u8(uint8_t v)
    {
        data.append(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    /// A 7-bit string in the 8-bit form (length byte, then the bytes).
    Bytes& str(const char* s)
    {
        const auto n = static_cast<uint8_t>(qstrlen(s));
        u8(n);
        data.append(s, n);
        return *this;
    }
    /// An id record: schema 0x0100 and the text.
    Bytes& id(const char* s) { return u16(0x0100).str(s); }
};
