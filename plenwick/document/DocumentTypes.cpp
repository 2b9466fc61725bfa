// Pose order of the job's pose sets and the record of a field list with its values.
#include "plenwick/document/DocumentTypes.h"

#include "plenwick/document/DocumentArchiveInternal.h"

namespace
{
// The leading decimal integer of a text (0 when it has none).
long long LeadingInteger(const QString& text)
{
    long long value = 0;
    for (QChar c : text)
    {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 1'000'000'000'000LL)
            break;
    }
    return value;
}
}  // namespace

bool PoseOrderLess::operator()(const QString& a, const QString& b) const
{
    const long long na = LeadingInteger(a);
    const long long nb = LeadingInteger(b);
    if (na != 0 && nb != 0)
        return na < nb;
    if (na != 0)
        return true;
    if (nb != 0)
        return false;
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

void ReadDetails(Archive& ar, Details& details)
{
    if ((doc_archive::ReadSchema(ar) >> 8) != 1)
        doc_archive::ThrowBadSchema("Details", 55);
    details.fields.Read(ar);
    details.values.Read(ar);
}

void WriteDetails(Archive& ar, const Details& details)
{
    doc_archive::WriteSchema(ar, 0x0100);
    details.fields.Write(ar);
    details.values.Write(ar);
}
