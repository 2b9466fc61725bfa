// The document layer's access to the program settings (sections of the program's key).
#pragma once

#include <QByteArray>
#include <QString>

namespace doc_settings
{
QByteArray GetBinary(const QString& section, const QString& entry);
void SetBinary(const QString& section, const QString& entry, const QByteArray& value);
QString GetString(const QString& section, const QString& entry, const QString& fallback);
void SetString(const QString& section, const QString& entry, const QString& value);
int GetInt(const QString& section, const QString& entry, int fallback);
void SetInt(const QString& section, const QString& entry, int value);
/// Points the store at an INI file (tests); an empty path restores the program's store.
void SetStoreFile(const QString& path);
}  // namespace doc_settings
