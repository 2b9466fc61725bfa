// Name-case conversion of detail texts and the change-case command's settings.
#pragma once

#include <QString>

/// Every word (a run of letters) with a capital first letter and the rest small; a word
/// that begins "mc" gets a capital third letter. The text keeps its length.
QString NameCase(const QString& text);

/// The change-case command's settings, section "Details Change Case".
struct ChangeCaseSettings
{
    QString field;
    int type = 0; // 0 upper case, 1 lower case, 2 name case
};
ChangeCaseSettings& GetChangeCaseSettings();
/// Reads "Field" and "Type"; a stored type outside 0-2 reads as 0.
void LoadChangeCaseSettings();
void SaveChangeCaseSettings();
