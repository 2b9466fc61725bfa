/*
 * Keeps the version block in one static object and turns such a block into the splash window's
 * headline and text rectangles. Block() builds it on first use, and SetProgramVersionBlock
 * overwrites it in place, so a reference taken earlier from ProgramVersionBlock sees the new
 * values. SplashHeadline and ComputeSplashLayout work from their arguments alone.
 */
#include "shared/shell/SplashText.h"

#ifndef PW_VERSION_TEXT
#define PW_VERSION_TEXT "0.1"
#endif

namespace
{
VersionBlock& Block()
{
    static VersionBlock block{true,
                              false,
                              QStringLiteral("Plenwick"),
                              QStringLiteral(PW_VERSION_TEXT),
                              QStringLiteral("Copyright \u00A9 Corvane"),
                              QString(),
                              QString(),
                              QString(),
                              QString()};
    return block;
}
} // namespace

const VersionBlock& ProgramVersionBlock()
{
    return Block();
}

void SetProgramVersionBlock(const VersionBlock& block)
{
    Block() = block;
}

QString SplashHeadline(const VersionBlock& block)
{
    if (block.readable && !block.privateBuild)
        return block.productName + QStringLiteral(" Version ") + block.productVersion;
    QString headline = QStringLiteral("Private build \u00B7 ");
    // Both names are needed: computer "PC" with an empty user gives privateBuildText, not half a
    // path.
    if (block.buildComputer.isEmpty() || block.buildUser.isEmpty())
        headline += block.privateBuildText;
    else
        headline += QStringLiteral("\\\\") + block.buildComputer + QLatin1Char('\\') + block.buildUser;
    if (!block.buildDate.isEmpty())
        headline += QStringLiteral(" \u00B7 ") + block.buildDate;
    return headline;
}

SplashLayout ComputeSplashLayout(int width, int height, int baseX, int baseY)
{
    SplashLayout layout;
    layout.headlineHeight = int(baseY * 9.0 / 8.0);
    const int t = int(baseY * 7.5 / 8.0);
    layout.copyrightHeight = t;
    const int g = int(1.5 * baseX);
    const int bottom = int(height - 0.75 * baseY);
    const int u = int(0.1 * baseY);
    const int copyrightBottom = bottom - t - u;
    layout.copyright = RECT{g, copyrightBottom - t, width - g, copyrightBottom};
    const int headlineBottom = bottom - 2 * t - 2 * u;
    layout.headline = RECT{g, headlineBottom - t, width - g, headlineBottom};
    return layout;
}
