// Name case of detail texts and the change-case settings.
#include "plenwick/document/NameCase.h"

#include "plenwick/document/DocumentSettingsInternal.h"

namespace
{
// Digits, apostrophes and hyphens are not letters and so end a word: "o'neil-smith" becomes
// "O'Neil-Smith". Half of a surrogate pair is no letter either, so characters stored as pairs pass
// through unchanged.
bool IsWordLetter(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z'))
        return true;
    return u > 127 && c.isLetter();
}

// Case mapping of one code unit, kept only when it stays one code unit long.
QChar Lower(QChar c)
{
    return c.toLower();
}
QChar Upper(QChar c)
{
    return c.toUpper();
}

const QString kSection = QStringLiteral("Details Change Case");
} // namespace

QString NameCase(const QString& text)
{
    QString result = text;
    const int n = result.size();
    int i = 0;
    while (i < n)
    {
        if (!IsWordLetter(result[i]))
        {
            ++i;
            continue;
        }
        int end = i;
        while (end < n && IsWordLetter(result[end]))
            ++end;
        // The whole word is lowered first, so the "mc" test below sees "MC", "Mc" and "mc" alike.
        for (int k = i; k < end; ++k)
            result[k] = Lower(result[k]);
        // Must come before the first letter is raised, as it looks for a small "m". "MCDONALD"
        // goes through "mcdonald" and "mcDonald" to "McDonald"; the length test keeps a bare "mc"
        // from touching the character after it.
        if (end - i >= 3 && result[i] == u'm' && result[i + 1] == u'c')
            result[i + 2] = Upper(result[i + 2]);
        result[i] = Upper(result[i]);
        i = end;
    }
    return result;
}

ChangeCaseSettings& GetChangeCaseSettings()
{
    static ChangeCaseSettings settings;
    return settings;
}

void LoadChangeCaseSettings()
{
    ChangeCaseSettings& s = GetChangeCaseSettings();
    s.field = doc_settings::GetString(kSection, QStringLiteral("Field"), QString());
    s.type = doc_settings::GetInt(kSection, QStringLiteral("Type"), 0);
    // Keeps the type within the three known cases whatever number was stored.
    if (s.type < 0 || s.type > 2)
        s.type = 0;
}

void SaveChangeCaseSettings()
{
    const ChangeCaseSettings& s = GetChangeCaseSettings();
    doc_settings::SetString(kSection, QStringLiteral("Field"), s.field);
    // Written unchecked: a value outside 0-2 is stored as it is and becomes 0 at the next load.
    doc_settings::SetInt(kSection, QStringLiteral("Type"), s.type);
}
