// The settings of the "Populate field" command (section "Details Populate" of the program's
// settings) and the making of the values it puts into a subject field.
#pragma once

#include <QString>

struct PopulateSettings
{
    QString field;             // "Field": the subject field to fill
    int type = 0;              // "Type": 0 sequential number, 1 random value, 2 fixed text
    int random = 0;            // "Random": 0 letters and digits, 1 letters only, 2 digits only
    bool leadingZeros = true;  // "LeadingZeros": pad sequential numbers to the length
    bool mixedCase = false;    // "MixedCase": random letters in both cases
    int startNumber = 0;       // "StartNumber"
    int length = 8;            // "Length": random characters; width of the zero padding
    QString prefix;            // "Prefix": before each generated value of a text field
    QString fixed;             // "Fixed": may hold field references
    bool overwrite = false;    // "Overwrite": fill subjects that have a value too
    bool folderOnly = false;   // "FolderOnly"
    bool selectedOnly = false; // "SelectedOnly"

    /// Reads the section; absent values keep their defaults, a "Type" or "Random" outside 0-2
    /// reads as 0.
    static PopulateSettings Load();
    void Save() const;
};

/// One random character of a populate value: letters and digits (`random` 0), letters only (1)
/// or digits only (2), upper case unless `mixedCase`. Vowels are never drawn; with letters and
/// digits neither "0" nor "O", and with mixed case neither "1" nor "l"; with digits only the
/// `first` character is never "0".
QChar DrawPopulateCharacter(int random, bool mixedCase, bool first);
/// How many characters DrawPopulateCharacter can give for these choices.
int PopulateAlphabetSize(int random, bool mixedCase, bool first);
/// `length` random characters (none for a length below 1).
QString MakeRandomPopulateText(int random, bool mixedCase, int length);
/// The sequential text of `number`: zero-padded to `length` characters when `leadingZeros`
/// (a negative number keeps its sign in front of the zeros), after `prefix`.
QString FormatSequentialPopulateText(qint64 number, bool leadingZeros, int length, const QString& prefix);
/// The leading integer of a text as the C runtime reads it: blanks, an optional sign, digits;
/// 0 when there are none; values beyond the 32-bit range stop at its ends.
int ReadLeadingInteger(const QString& text);
