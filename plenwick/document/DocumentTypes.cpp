// Pose order of the job's pose sets, the record of a field list with its values and the
// selection of an export.
#include "plenwick/document/DocumentTypes.h"

#include "plenwick/document/DocumentArchive.h"
#include "shared/foundation/Archive.h"

#include <algorithm>
#include <cstring>

namespace
{
// The leading integer of a text as the C runtime's _wtoi reads it: leading white space, one
// optional sign, decimal digits; 0 when there are none; held to the int range on overflow.
long long LeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
    {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > 2147483648LL)
            break;
    }
    if (negative)
        return std::max(-value, -2147483648LL);
    return std::min(value, 2147483647LL);
}

// Lowers A to Z only, then compares code unit by code unit.
int CompareLoweredAscii(const QString& a, const QString& b)
{
    const int n = static_cast<int>(std::min(a.size(), b.size()));
    for (int i = 0; i < n; ++i)
    {
        char16_t ca = a[i].unicode();
        char16_t cb = b[i].unicode();
        if (ca >= u'A' && ca <= u'Z')
            ca = static_cast<char16_t>(ca + 32);
        if (cb >= u'A' && cb <= u'Z')
            cb = static_cast<char16_t>(cb + 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
} // namespace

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
    return CompareLoweredAscii(a, b) < 0;
}

void ReadDetails(Archive& ar, Details& details)
{
    // Most records hold no fields and no values: the bytes WriteDetails writes for them, when
    // the archive's window shows them, are taken at once.
    static constexpr BYTE kNone[] = {0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x01, 0, 0, 0, 0};
    if (const BYTE* bytes = ar.PeekBytes(static_cast<int>(sizeof kNone));
        bytes && std::memcmp(bytes, kNone, sizeof kNone) == 0)
    {
        ar.SkipPeeked(static_cast<int>(sizeof kNone));
        details.fields.RemoveAll();
        details.values.RemoveAll();
        return;
    }
    doc_archive::ReadKnownSchema(ar, "Details", 55);
    details.fields.Read(ar);
    details.values.Read(ar);
}

void WriteDetails(Archive& ar, const Details& details)
{
    doc_archive::WriteSchema(ar, 0x0100);
    details.fields.Write(ar);
    details.values.Write(ar);
}

ExportSelection::ExportSelection(bool all)
{
    if (all)
        includedFolders.append(ObjectID());
}
