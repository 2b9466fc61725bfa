// PasswordProtector: per-user protection of a stored secret (the database password), with
// authenticated encryption under a random key kept in a file only the user can read.
#pragma once

#include <QByteArray>
#include <QString>

/// The key is 32 random bytes in `keyFile` (mode 0600, its folder made 0700 when missing),
/// created on the first Protect. Sealed values are "PWS1", a 12-byte nonce, the AES-256-GCM
/// ciphertext of the UTF-8 text and a 16-byte tag; they open only with the same key and
/// purpose text.
class PasswordProtector
{
public:
    /// `purpose` is bound into every sealed value, so a value sealed for one entry does not
    /// open as another.
    PasswordProtector(QString keyFile, QByteArray purpose);

    /// The default key file: the program's per-user configuration folder, "<application>.key".
    static QString DefaultKeyFile(const QString& application);

    /// False when the key cannot be read or made (nothing is written in the clear then).
    bool Protect(const QString& secret, QByteArray& sealed) const;
    /// False for a value that is not sealed, was changed, or was sealed under another key.
    bool Unprotect(const QByteArray& sealed, QString& secret) const;

private:
    bool LoadKey(QByteArray& key, bool create) const;

    QString m_keyFile;
    QByteArray m_purpose;
};
