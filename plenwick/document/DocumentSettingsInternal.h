// The document layer's access to the program settings (sections of the program's key).
#pragma once

#include <QByteArray>
#include <QString>

namespace doc_settings
{
/// The binary value, or an empty array when it is absent or of another type.
QByteArray GetBinary(const QString& section, const QString& entry);
void SetBinary(const QString& section, const QString& entry, const QByteArray& value);
/// The text value, or `fallback` when it is absent or of another type.
QString GetString(const QString& section, const QString& entry, const QString& fallback);
void SetString(const QString& section, const QString& entry, const QString& value);
/// The number value, or `fallback` when it is absent or of another type.
int GetInt(const QString& section, const QString& entry, int fallback);
void SetInt(const QString& section, const QString& entry, int value);
/// Points the settings at a private store kept in `folder` (tests); an empty path goes back to
/// the program's store.
void SetStoreFolder(const QString& folder);
} // namespace doc_settings
