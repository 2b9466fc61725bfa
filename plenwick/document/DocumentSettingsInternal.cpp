// Program settings for the document layer: a per-user INI store, organisation "Corvane".
#include "plenwick/document/DocumentSettingsInternal.h"

#include <QSettings>

#include <memory>

namespace
{
QString& StoreFile()
{
    static QString path;
    return path;
}

std::unique_ptr<QSettings> Open()
{
    if (!StoreFile().isEmpty())
        return std::make_unique<QSettings>(StoreFile(), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Corvane"), QStringLiteral("Plenwick"));
}

// Registry sections use "\" between levels; the store keeps them as nested groups.
QString Key(const QString& section, const QString& entry)
{
    QString group = section;
    group.replace(u'\\', u'/');
    return group + u'/' + entry;
}
}  // namespace

void doc_settings::SetStoreFile(const QString& path) { StoreFile() = path; }

QByteArray doc_settings::GetBinary(const QString& section, const QString& entry)
{
    return Open()->value(Key(section, entry)).toByteArray();
}

void doc_settings::SetBinary(const QString& section, const QString& entry, const QByteArray& value)
{
    Open()->setValue(Key(section, entry), value);
}

QString doc_settings::GetString(const QString& section, const QString& entry,
                                const QString& fallback)
{
    return Open()->value(Key(section, entry), fallback).toString();
}

void doc_settings::SetString(const QString& section, const QString& entry, const QString& value)
{
    Open()->setValue(Key(section, entry), value);
}

int doc_settings::GetInt(const QString& section, const QString& entry, int fallback)
{
    bool ok = false;
    const int value = Open()->value(Key(section, entry), fallback).toInt(&ok);
    return ok ? value : fallback;
}

void doc_settings::SetInt(const QString& section, const QString& entry, int value)
{
    Open()->setValue(Key(section, entry), value);
}
