// The order of texts ignoring case, used by the key, name and label indexes of the job lists.
#pragma once

#include <QString>

#include <algorithm>

struct CaseInsensitiveLess
{
    /// QString's case-insensitive order. Plain ASCII units, which keys and most labels are,
    /// are folded here; from the first unit beyond ASCII on, QString decides.
    bool operator()(const QString& a, const QString& b) const
    {
        const QChar* x = a.constData();
        const QChar* y = b.constData();
        const qsizetype n = std::min(a.size(), b.size());
        for (qsizetype i = 0; i < n; ++i)
        {
            const char16_t c = x[i].unicode();
            const char16_t d = y[i].unicode();
            if (c >= 0x80 || d >= 0x80)
                return a.compare(b, Qt::CaseInsensitive) < 0;
            if (c != d)
            {
                const char16_t fc = c >= u'A' && c <= u'Z' ? c + 32 : c;
                const char16_t fd = d >= u'A' && d <= u'Z' ? d + 32 : d;
                if (fc != fd)
                    return fc < fd;
            }
        }
        return a.size() < b.size();
    }
};
