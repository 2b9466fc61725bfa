// The id of a job object, its ordering for ordered containers, user keys and global ids.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

class Archive;

/// The id of a job object, held as text. The empty id stands for no object. Two ids name the
/// same object only when their texts are identical (case-sensitive).
class ObjectID
{
public:
    ObjectID() = default;
    ObjectID(const QString& text) : m_text(text), m_number(NumberOf(m_text)) {}
    ObjectID(const char16_t* text) : ObjectID(QString::fromUtf16(text)) {}
    ObjectID(const char* text) : ObjectID(QString::fromUtf8(text)) {}

    const QString& Text() const { return m_text; }
    bool IsEmpty() const { return m_text.isEmpty(); }
    operator const QString&() const { return m_text; }

    /// Exact text identity, not the container order.
    friend bool operator==(const ObjectID& a, const ObjectID& b) { return a.m_text == b.m_text; }
    friend bool operator!=(const ObjectID& a, const ObjectID& b) { return !(a == b); }

    /// The numeric value of an id that orders as a number: at most ten characters, not empty,
    /// consumed whole by an unsigned 32-bit conversion (leading white space, one sign).
    static std::optional<uint32_t> NumericValue(const QString& text);

    /// Reads an id record; a schema whose high byte is not 1 throws Archive::BadSchema.
    static void Read(Archive& ar, ObjectID& id);
    static void Write(Archive& ar, const ObjectID& id);

private:
    friend struct ObjectIDLess;
    static int64_t NumberOf(const QString& text)
    {
        const auto value = NumericValue(text);
        return value ? static_cast<int64_t>(*value) : -1;
    }

    QString m_text;
    int64_t m_number = -1; // the numeric value worked out once, or -1 for an id that is not numeric
};

/// The order of ids in every ordered container of the job model: numeric ids by value first,
/// then all others by exact, case-sensitive UTF-16 text.
struct ObjectIDLess
{
    bool operator()(const ObjectID& a, const ObjectID& b) const;
    bool operator()(const QString& a, const QString& b) const;
};

using ObjectIDList = QList<ObjectID>;

/// A new 8-character object key from "23456789ABCDEFGHJKLMNPQRSTUVWXYZ", with no run of four
/// or more letters that holds an "A", "E" or "U". A failing random source propagates.
QString RandomUserKey();

/// The global id of an object: a 22-character id is its own GID; any other id gives the
/// URL-safe base64 of the MD5 digest of its 8-bit text, with "/" turned into "-".
QByteArray GidToText(const ObjectID& id);

/// The GID text of 16 GUID bytes: URL-safe base64 without padding, "/" turned into "-".
QByteArray GidFromBytes(const uint8_t bytes[16]);
