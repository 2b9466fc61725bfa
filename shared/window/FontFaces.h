// The font faces the program names that Linux lacks, mapped to installed DejaVu faces.
#pragma once

/// Registers the substitutions ("MS Shell Dlg 2", "HELV", "Times New Roman", ...) with Qt.
/// Called once by the application and by the test main.
void InstallFontSubstitutes();
