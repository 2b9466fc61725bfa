// The archive encodings the document records use, in one place over the foundation's Archive.
#pragma once

#include "platform/com/Variant.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class Archive;

namespace doc_archive
{
uint16_t ReadSchema(Archive& ar);
/// Reads a record's schema word and returns it; a major outside [1, highestMajor] throws
/// Archive::BadSchema naming the record's source and line.
uint16_t ReadKnownSchema(Archive& ar, const char* source, int line, int highestMajor = 1);
void WriteSchema(Archive& ar, uint16_t schema);
/// Throws Archive::BadSchema naming the record's source and line.
[[noreturn]] void ThrowBadSchema(const char* source, int line);
/// Throws Archive::BadValue naming the source and line: a schema word no version writes.
[[noreturn]] void ThrowBadValue(const char* source, int line);

uint8_t ReadByte(Archive& ar);
void WriteByte(Archive& ar, uint8_t value);
int32_t ReadInt32(Archive& ar);
void WriteInt32(Archive& ar, int32_t value);
float ReadFloat(Archive& ar);
void WriteFloat(Archive& ar, float value);
double ReadDouble(Archive& ar);
void WriteDouble(Archive& ar, double value);
/// Reads exactly `size` bytes (short read: Archive::EndOfFile).
void ReadBytes(Archive& ar, void* buffer, int32_t size);
void WriteBytes(Archive& ar, const void* buffer, int32_t size);

QString ReadString(Archive& ar);
/// Reads into `text`, using its storage where it holds some of its own.
void ReadString(Archive& ar, QString& text);
void WriteString(Archive& ar, const QString& text);
/// `value` must be empty or owned; it receives the value read.
void ReadVariant(Archive& ar, VARIANT& value);
/// Looks ahead over the `count` entries that follow, each an id record and a VARIANT, taking
/// nothing: true when the archive's read window holds them all, each id's text in the short
/// 8-bit form (a 1-byte length) and each value of a fixed-size type or a text; `texts` and
/// `textBytes` then count their texts of at least one byte and the bytes of those.
bool PeekKeyedValues(Archive& ar, int32_t count, size_t& texts, size_t& textBytes);
/// When the next VARIANT is a text of at least one byte (and at most kMaxBstrByteLength) that
/// the archive's read window holds whole: moves past it and returns its bytes, `bytes` of them,
/// which stay valid until the archive is read again. Null otherwise, with nothing taken, for
/// ReadVariant to read the value.
const BYTE* TakeWindowText(Archive& ar, UINT& bytes);
void WriteVariant(Archive& ar, const VARIANT& value);

/// The program's 8-bit text of a string (the Western Windows code page).
QByteArray ToAnsi(const QString& text);

/// Runs `read` over a memory archive that borrows `bytes`.
void ReadRecord(const QByteArray& bytes, const std::function<void(Archive&)>& read);
/// Runs `write` into a growable memory archive (growth step 4000) and returns its bytes;
/// exceptions of `write` propagate.
QByteArray WriteRecord(const std::function<void(Archive&)>& write);
} // namespace doc_archive
