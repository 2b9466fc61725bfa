// ObjectID order, archive form, user keys and global ids.
#include "plenwick/document/ObjectID.h"

#include "platform/win/Random.h"
#include "plenwick/document/DocumentArchive.h"
#include "plenwick/document/DocumentRandomInternal.h"

#include <QCryptographicHash>

std::optional<uint32_t> ObjectID::NumericValue(const QString& text)
{
    const int n = text.size();
    if (n == 0 || n > 10)
        return std::nullopt;
    int i = 0;
    // Leading white space as the C conversion skips it.
    while (i < n && (text[i] == u' ' || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-'))
    {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == n)
        return std::nullopt;
    uint64_t value = 0;
    for (; i < n; ++i)
    {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt; // something left over after the digits
        value = value * 10 + (c - u'0');
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    auto v = static_cast<uint32_t>(value);
    if (negative)
        v = static_cast<uint32_t>(0u - v);
    return v;
}

bool ObjectIDLess::operator()(const QString& a, const QString& b) const
{
    const auto na = ObjectID::NumericValue(a);
    const auto nb = ObjectID::NumericValue(b);
    if (na && nb)
        return *na < *nb;
    if (na)
        return true;
    if (nb)
        return false;
    // Ordinal comparison of UTF-16 code units.
    return a < b;
}

uint64_t ObjectID::OrderKeyOf(const QString& text)
{
    if (const auto value = NumericValue(text))
        return *value;
    uint64_t prefix = 0;
    const int n = text.size();
    for (int i = 0; i < 3; ++i)
        prefix = (prefix << 16) | (i < n ? text[i].unicode() : 0u);
    return kTextKeys + prefix;
}

void ObjectID::Read(Archive& ar, ObjectID& id)
{
    doc_archive::ReadKnownSchema(ar, "ObjectID", 52);
    if (ObjectIDPool* pool = ObjectIDPool::Current())
    {
        QString& scratch = pool->Scratch();
        doc_archive::ReadString(ar, scratch);
        id.m_text = pool->Share(scratch);
    }
    else
        id.m_text = doc_archive::ReadString(ar);
    id.m_order = OrderKeyOf(id.m_text);
}

namespace
{
thread_local ObjectIDPool* t_pool = nullptr;
} // namespace

ObjectIDPool::ObjectIDPool() : m_outer(t_pool)
{
    t_pool = this;
}

ObjectIDPool::~ObjectIDPool()
{
    t_pool = m_outer;
}

ObjectIDPool* ObjectIDPool::Current()
{
    return t_pool;
}

const QString& ObjectIDPool::Share(const QString& text)
{
    auto it = m_texts.constFind(text);
    if (it == m_texts.constEnd())
        it = m_texts.insert(text);
    return *it;
}

void ObjectID::Write(Archive& ar, const ObjectID& id)
{
    doc_archive::WriteSchema(ar, 0x0100);
    doc_archive::WriteString(ar, id.m_text);
}

namespace
{
constexpr char16_t kKeyAlphabet[] = u"23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr char16_t kKeyDigits[] = u"23456789";

bool IsVowel(char16_t c)
{
    return c == u'A' || c == u'E' || c == u'U';
}
} // namespace

QString RandomUserKey()
{
    uint16_t units[8];
    GenRandomBytes(units, sizeof units);
    QString key(8, QChar(u'2'));
    for (int i = 0; i < 8; ++i)
        key[i] = QChar(kKeyAlphabet[units[i] & 0x1F]);

    int run = 0;
    int plain = 0;
    for (int i = 0; i < 8; ++i)
    {
        const char16_t c = key[i].unicode();
        if (c >= u'2' && c <= u'9')
        {
            run = plain = 0;
            continue;
        }
        ++run;
        if (!IsVowel(c))
            ++plain;
        if (run >= 4 && run != plain)
        {
            const int back = doc_random::RandomInt(run); // 0 .. run-1, 0 = this character
            const int at = i - back;
            key[at] = QChar(kKeyDigits[doc_random::RandomInt(8)]);
            run = plain = 0;
            i = at; // the scan resumes after the replaced character
        }
    }
    return key;
}

QByteArray GidFromBytes(const uint8_t bytes[16])
{
    QByteArray text = QByteArray(reinterpret_cast<const char*>(bytes), 16)
                          .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    text.replace('/', '-');
    return text;
}

QByteArray GidToText(const ObjectID& id)
{
    const QByteArray narrow = doc_archive::ToAnsi(id.Text());
    if (id.Text().size() == 22)
        return narrow;
    const QByteArray digest = QCryptographicHash::hash(narrow, QCryptographicHash::Md5);
    return GidFromBytes(reinterpret_cast<const uint8_t*>(digest.constData()));
}
