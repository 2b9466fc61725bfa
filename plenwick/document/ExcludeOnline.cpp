// The short text of a folder's exclude-online mask.
#include "plenwick/document/ExcludeOnline.h"

#include <QStringList>

// Turns a folder's exclude-online mask into its short text: one word when the low byte is full,
// else the joined texts of the known bits, with the subfolder mark last.
QString ExcludeOnlineText(int mask)
{
    QString text;
    // Mask 0x105 fails this test and gives "-I/Subject -I/Folder *".
    if ((mask & ExcludeOnlineEverything) == ExcludeOnlineEverything)
    {
        text = QStringLiteral("-Everything");
    }
    else
    {
        static const std::pair<int, const char*> kBits[] = {
            {ExcludeOnlineSubjects, "-I/Subject"},
            {ExcludeOnlineFamilies, "-I/Family"},
            {ExcludeOnlineFolders, "-I/Folder"},
            {ExcludeOnlineImages, "-Images"},
        };
        QStringList parts;
        for (const auto& [bit, name] : kBits)
            if (mask & bit)
                parts.append(QLatin1String(name));
        text = parts.join(u' ');
    }
    if (mask & ExcludeOnlineSubfolders)
        text += QLatin1String(" *");
    return text;
}
