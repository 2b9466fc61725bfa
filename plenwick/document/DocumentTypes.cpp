// Pose order of the job's pose sets.
#include "plenwick/document/DocumentTypes.h"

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
