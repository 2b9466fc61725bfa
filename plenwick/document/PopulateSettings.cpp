// The "Populate field" settings and the characters, numbers and texts of populate values.
#include "plenwick/document/PopulateSettings.h"

#include "plenwick/document/DocumentRandomInternal.h"
#include "plenwick/document/DocumentSettingsInternal.h"

#include <limits>

namespace
{
// Loads and saves the populate options under one settings section, and builds the texts that fill
// a field. Drawing a random character and counting the possible ones both go through the same
// range and exclusion helpers, so a rule changed there changes both alike. Random texts are built
// one drawn character at a time, while the sequential format and the integer parser stand on their
// own. Load and Save must use the same entry names, or a saved option would come back as its
// default.
const QString kSection = QStringLiteral("Details Populate");

int ReadChoice(const QString& entry)
{
    const int value = doc_settings::GetInt(kSection, entry, 0);
    return value >= 0 && value <= 2 ? value : 0;
}

// Any stored number other than 0 counts as yes.
bool ReadYesNo(const QString& entry, bool fallback)
{
    return doc_settings::GetInt(kSection, entry, fallback ? 1 : 0) != 0;
}

bool IsVowel(QChar c)
{
    // Both cases are listed because the search is case-sensitive; Y is not treated as a vowel.
    return QStringLiteral("AEIOUaeiou").contains(c);
}
} // namespace

PopulateSettings PopulateSettings::Load()
{
    // Starts from the member defaults, which then serve as the fallback for each entry read below.
    PopulateSettings s;
    s.field = doc_settings::GetString(kSection, QStringLiteral("Field"), s.field);
    s.type = ReadChoice(QStringLiteral("Type"));
    s.random = ReadChoice(QStringLiteral("Random"));
    s.leadingZeros = ReadYesNo(QStringLiteral("LeadingZeros"), s.leadingZeros);
    s.mixedCase = ReadYesNo(QStringLiteral("MixedCase"), s.mixedCase);
    s.startNumber = doc_settings::GetInt(kSection, QStringLiteral("StartNumber"), s.startNumber);
    // Start number and length are taken as stored, without a range check, so code using them must
    // cope with a length of zero or less.
    s.length = doc_settings::GetInt(kSection, QStringLiteral("Length"), s.length);
    s.prefix = doc_settings::GetString(kSection, QStringLiteral("Prefix"), s.prefix);
    s.fixed = doc_settings::GetString(kSection, QStringLiteral("Fixed"), s.fixed);
    s.overwrite = ReadYesNo(QStringLiteral("Overwrite"), s.overwrite);
    s.folderOnly = ReadYesNo(QStringLiteral("FolderOnly"), s.folderOnly);
    s.selectedOnly = ReadYesNo(QStringLiteral("SelectedOnly"), s.selectedOnly);
    return s;
}

// Writes the values unchecked; a type or random choice outside 0-2 would be stored as it is and
// read as 0 by the next Load.
void PopulateSettings::Save() const
{
    doc_settings::SetString(kSection, QStringLiteral("Field"), field);
    doc_settings::SetInt(kSection, QStringLiteral("Type"), type);
    doc_settings::SetInt(kSection, QStringLiteral("Random"), random);
    doc_settings::SetInt(kSection, QStringLiteral("LeadingZeros"), leadingZeros ? 1 : 0);
    doc_settings::SetInt(kSection, QStringLiteral("MixedCase"), mixedCase ? 1 : 0);
    doc_settings::SetInt(kSection, QStringLiteral("StartNumber"), startNumber);
    doc_settings::SetInt(kSection, QStringLiteral("Length"), length);
    doc_settings::SetString(kSection, QStringLiteral("Prefix"), prefix);
    doc_settings::SetString(kSection, QStringLiteral("Fixed"), fixed);
    doc_settings::SetInt(kSection, QStringLiteral("Overwrite"), overwrite ? 1 : 0);
    doc_settings::SetInt(kSection, QStringLiteral("FolderOnly"), folderOnly ? 1 : 0);
    doc_settings::SetInt(kSection, QStringLiteral("SelectedOnly"), selectedOnly ? 1 : 0);
}

namespace
{
// The number of raw draws before exclusions: 10 digits, 26 capitals and, with mixed case, 26 small
// letters, so 36 or 62 together and 26 or 52 for letters only. Digits ignore mixed case.
int PopulateDrawRange(int random, bool mixedCase)
{
    const bool lettersOnly = random == 1;
    const bool digitsOnly = random == 2;
    int m = digitsOnly ? 10 : lettersOnly ? 26 : 36;
    if (mixedCase && !digitsOnly)
        m = lettersOnly ? 52 : 62;
    return m;
}

// Draw `c` (0 .. range-1) as a character, or a null character when the rules exclude it.
QChar PopulateCandidate(int c, int random, bool mixedCase, bool first)
{
    const bool lettersOnly = random == 1;
    const bool digitsOnly = random == 2;
    // Skips the digit part of the common numbering 0-9, A-Z, a-z: draw 0 becomes 10, an "A", and
    // the last mixed-case draw 51 becomes 61, a "z".
    if (lettersOnly)
        c += 10;
    QChar ch;
    if (c < 10)
        ch = QChar(u'0' + c);
    else if (c < 36)
        ch = QChar(u'A' + (c - 10));
    else
        ch = QChar(u'a' + (c - 36));
    if (IsVowel(ch))
        return QChar();
    // These exclusions hold only where letters and digits can meet in one text; digits only keeps
    // "0" and "1", and letters only keeps "l".
    if (!lettersOnly && !digitsOnly)
    {
        if (ch == u'O' || ch == u'0')
            return QChar();
        if (mixedCase && (ch == u'l' || ch == u'1'))
            return QChar();
    }
    // Keeps random digits at their full length when read as a number: three digits give 100 to
    // 999.
    if (digitsOnly && first && ch == u'0')
        return QChar();
    return ch;
}
} // namespace

QChar DrawPopulateCharacter(int random, bool mixedCase, bool first)
{
    const int m = PopulateDrawRange(random, mixedCase);
    for (;;)
    {
        // Every excluded character is a fixed few of at least ten, so this ends quickly.
        const QChar ch = PopulateCandidate(doc_random::RandomInt(m), random, mixedCase, first);
        // Drawing again, instead of replacing an excluded character by a neighbour, favours none
        // of the allowed ones.
        if (!ch.isNull())
            return ch;
    }
}

// Tests each possible draw. Letters and digits give 36 - 5 vowels - "0" = 30, or with mixed case
// 62 - 10 - "0", "1" and "l" = 49.
int PopulateAlphabetSize(int random, bool mixedCase, bool first)
{
    const int m = PopulateDrawRange(random, mixedCase);
    int count = 0;
    for (int c = 0; c < m; ++c)
        if (!PopulateCandidate(c, random, mixedCase, first).isNull())
            ++count;
    return count;
}

QString MakeRandomPopulateText(int random, bool mixedCase, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += DrawPopulateCharacter(random, mixedCase, i == 0);
    return text;
}

QString FormatSequentialPopulateText(qint64 number, bool leadingZeros, int length, const QString& prefix)
{
    QString digits = QString::number(number < 0 ? -number : number);
    // The sign uses one place of the length: -42 with length 5 is padded to "0042" and ends as
    // "-0042". The prefix is not counted, and a number longer than the length is never cut.
    const int width = length - (number < 0 ? 1 : 0);
    if (leadingZeros && digits.size() < width)
        digits = QString(width - digits.size(), u'0') + digits;
    if (number < 0)
        digits.prepend(u'-');
    return prefix + digits;
}

int ReadLeadingInteger(const QString& text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t' || text.at(i) == u'\n' ||
                               text.at(i) == u'\r' || text.at(i) == u'\v' || text.at(i) == u'\f'))
        ++i;
    bool negative = false;
    // Takes one sign at most, so "--5" finds no digit after it and gives 0.
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-'))
        negative = text.at(i++) == u'-';
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
    {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Stops before a long run of digits can overflow the 64-bit value. The limit is one above
        // the largest int because -2147483648 is still valid; without a minus, 2147483648 is
        // brought down to 2147483647 below.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}
