// Font substitutions: the faces of the program's dialogs and printouts, shown with DejaVu.
#include "shared/window/FontFaces.h"

#include <QFont>
#include <QString>

void InstallFontSubstitutes()
{
    // The lists group faces by kind, so that a fixed-pitch face is replaced by a fixed-pitch one
    // and columns stay aligned.
    static const char* const sans[] = {
        "MS Shell Dlg 2", "MS Shell Dlg", "MS Sans Serif", "Microsoft Sans Serif",
        "Tahoma",         "Arial",        "Segoe UI",      "Verdana",
        "HELV",           "Helv",         "System"};
    static const char* const serif[] = {"Times New Roman", "Times", "Georgia"};
    static const char* const mono[] = {"Courier New", "Courier", "Lucida Console", "Consolas"};
    // Qt turns to a substitute only when the named family is not installed, so a machine that has
    // the real face still uses it. Adding the same pair again has no effect.
    for (const char* face : sans)
        QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Sans"));
    for (const char* face : serif)
        QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Serif"));
    for (const char* face : mono)
        QFont::insertSubstitution(QString::fromLatin1(face), QStringLiteral("DejaVu Sans Mono"));
}
