// The order of texts ignoring case, used by the key, name and label indexes of the job lists.
#pragma once

#include <QString>

#include <algorithm>
#include <cstdint>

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

/// A text as an index key in CaseInsensitiveLess order, with the case-folded start of the text
/// worked out once: two keys whose starts differ compare as one integer, and only keys that
/// share their start (or hold units beyond ASCII there) compare their whole texts.
struct FoldedText
{
    FoldedText(const QString& text) : text(text), start(StartOf(text)) {}

    QString text;
    // The first seven units folded as CaseInsensitiveLess folds them, one byte each from the
    // top (missing units count as 0), and the lowest bit set; 0 when one of them is beyond ASCII.
    uint64_t start;

    static uint64_t StartOf(const QString& text)
    {
        const QChar* units = text.constData();
        const qsizetype n = std::min<qsizetype>(text.size(), 7);
        uint64_t start = 0;
        for (qsizetype i = 0; i < 7; ++i)
        {
            char16_t c = i < n ? units[i].unicode() : 0;
            if (c >= 0x80)
                return 0;
            if (c >= u'A' && c <= u'Z')
                c += 32;
            start = (start << 8) | c;
        }
        return (start << 8) | 1;
    }
};

/// CaseInsensitiveLess over FoldedText keys.
struct FoldedTextLess
{
    bool operator()(const FoldedText& a, const FoldedText& b) const
    {
        if (a.start != b.start && a.start != 0 && b.start != 0)
            return a.start < b.start;
        return CaseInsensitiveLess()(a.text, b.text);
    }
};
