/*
 * Turns a Qt font into the LOGFONT the drawing layer takes, converting point sizes at a fixed 96
 * dots per inch.
 */
#include "shared/controls/GridFonts.h"

#include <cmath>

LOGFONT LogFontOf(const QFont& font)
{
    LOGFONT logFont;
    logFont.lfFaceName = font.family();
    // A font set in points has pixel size -1, so 9 pt gives 9 * 96 / 72 = 12, stored as -12: a
    // negative height means character height.
    if (font.pixelSize() > 0)
        logFont.lfHeight = -font.pixelSize();
    else
        logFont.lfHeight = -LONG(std::lround(font.pointSizeF() * 96.0 / 72.0));
    const int weight = font.weight();
    logFont.lfWeight = weight >= QFont::Black      ? FW_HEAVY
                       : weight >= QFont::Bold     ? FW_BOLD
                       : weight >= QFont::DemiBold ? FW_SEMIBOLD
                       : weight >= QFont::Medium   ? FW_MEDIUM
                       : weight >= QFont::Normal   ? FW_NORMAL
                                                   : FW_LIGHT;
    logFont.lfItalic = font.italic() ? 1 : 0;
    logFont.lfUnderline = font.underline() ? 1 : 0;
    logFont.lfStrikeOut = font.strikeOut() ? 1 : 0;
    return logFont;
}
