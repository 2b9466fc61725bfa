/*
 * Builds one pattern from the mask settings, runs it over the entries of a single folder and gives
 * each accepted name the number that starts right after the prefix. That number feeds both the
 * range test and the numeric sort. MaskedExample composes a sample name from the same parts
 * without touching the disk.
 */
#include "plenwick/images/import/MaskedAdd.h"

#include "plenwick/images/import/ImportSettings.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace
{
// The decimal number at `offset` (0 when there is none there).
int NumberAt(const QString& name, int offset)
{
    long long n = 0;
    for (int i = offset; i < name.size() && name[i].isDigit() && name[i].unicode() < 128; ++i)
    {
        // A run of digits above 2147483647 is held at that value, so the conversion to int below
        // cannot overflow.
        n = n * 10 + (name[i].unicode() - '0');
        if (n > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return int(n);
}
} // namespace

std::vector<MaskedFile> FindMaskedFiles(const ImportFromDiskSettings& s)
{
    // Escaping makes a typed dot or bracket match itself, and the anchoring below makes
    // `IMG_1.jpg.bak` fail a mask for `jpg`.
    const QString pattern = QRegularExpression::escape(s.filenamePre) + QStringLiteral(".*") +
                            QRegularExpression::escape(s.filenamePost) + QStringLiteral("\\.") +
                            QRegularExpression::escape(s.filenameExt);
    const QRegularExpression match(QRegularExpression::anchoredPattern(pattern),
                                   QRegularExpression::CaseInsensitiveOption);
    const bool numbered = s.filenameWidth != 0;
    const int offset = numbered ? int(s.filenamePre.size()) : -1;
    const QDir dir(s.path);
    std::vector<MaskedFile> files;
    for (const QString& name : dir.entryList(QDir::Files, QDir::NoSort))
    {
        if (!match.match(name).hasMatch())
            continue;
        const int n = numbered ? NumberAt(name, offset) : 0;
        if ((s.fromNumber != 0 || s.toNumber != 0) &&
            !((s.fromNumber == 0 || n >= s.fromNumber) && (s.toNumber == 0 || n <= s.toNumber)))
            continue;
        files.push_back({dir.filePath(name), n});
    }
    const bool numeric = s.order == 0;
    std::stable_sort(files.begin(), files.end(),
                     [numeric](const MaskedFile& a, const MaskedFile& b)
                     {
                         // Numbers 2 and 10 sort in that order here; equal numbers fall through to
                         // the path comparison.
                         if (numeric && a.number != b.number)
                             return a.number < b.number;
                         return a.path.compare(b.path, Qt::CaseInsensitive) < 0;
                     });
    return files;
}

QString MaskedExample(const QString& pre, int width, const QString& post, const QString& ext)
{
    if (width == 0)
        return QStringLiteral("%1<xxx>%2.%3").arg(pre, post, ext);
    // The sample number is always 3; a width of 40 is shown with 32 digits.
    return QStringLiteral("%1%2%3.%4")
        .arg(pre)
        .arg(3, std::clamp(width, 1, 32), 10, QLatin1Char('0'))
        .arg(post, ext);
}
