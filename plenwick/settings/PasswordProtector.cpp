// PasswordProtector: AES-256-GCM sealing with a per-user key file.
#include "plenwick/settings/PasswordProtector.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace
{
// The array holds exactly four characters and no terminating zero, so each use passes the length
// 4. It opens a sealed value, followed by nonce, ciphertext and tag.
constexpr char Magic[4] = {'P', 'W', 'S', '1'};
constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// One read may return fewer bytes than asked, so the loop advances by what arrived until size is
// reached. End of file before that counts as failure, so a short key is never accepted.
bool ReadAll(int fd, char* buffer, int size)
{
    int got = 0;
    while (got < size)
    {
        const ssize_t n = ::read(fd, buffer + got, static_cast<size_t>(size - got));
        // A signal that interrupts the call moves no data, so the same request is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<int>(n);
    }
    return true;
}

// Counterpart of ReadAll: a partial write continues with the remaining bytes.
bool WriteAll(int fd, const char* buffer, int size)
{
    int put = 0;
    while (put < size)
    {
        const ssize_t n = ::write(fd, buffer + put, static_cast<size_t>(size - put));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        put += static_cast<int>(n);
    }
    return true;
}
} // namespace

PasswordProtector::PasswordProtector(QString keyFile, QByteArray purpose)
    : m_keyFile(std::move(keyFile)), m_purpose(std::move(purpose))
{
}

// The application name only picks the file, so several applications keep their keys side by side
// in one folder.
QString PasswordProtector::DefaultKeyFile(const QString& application)
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Corvane");
    return folder + QLatin1Char('/') + application + QStringLiteral(".key");
}

// Opens the existing key file, or with create makes one when there is none. On false, key may
// already hold generated bytes and must not be used.
bool PasswordProtector::LoadKey(QByteArray& key, bool create) const
{
    const QByteArray path = QFile::encodeName(m_keyFile);
    // O_NOFOLLOW makes a symbolic link in the last path component fail with an error other than
    // ENOENT, so a link does not lead to key creation below.
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create)
    {
        const QString folder = QFileInfo(m_keyFile).absolutePath();
        if (!QDir(folder).exists())
        {
            if (!QDir().mkpath(folder))
                return false;
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        }
        key.resize(KeySize);
        if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), KeySize) != 1)
            return false;
        // Exclusive creation: a key made meanwhile by another process is read instead.
        fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
        {
            // The key must reach the disk before success is reported, since a value sealed under a
            // lost key can't be opened again.
            const bool ok = WriteAll(fd, key.constData(), KeySize) && ::fsync(fd) == 0;
            ::close(fd);
            // A partly written file would fail the size check on every later call and block
            // creation, so it is removed.
            if (!ok)
                ::unlink(path.constData());
            return ok;
        }
        // Only losing the creation race goes on to read the file; another error means no key can
        // be made.
        if (errno != EEXIST)
            return false;
        fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        return false;
    struct stat st;
    // The checks run on the open descriptor, so they describe the very file that is read. It must
    // be a regular file of 32 bytes, owned by the effective user, with no group or other
    // permission bits: 0600 & 077 is 0 and passes, 0640 & 077 is 040 and fails.
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == KeySize &&
              st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
    if (ok)
    {
        key.resize(KeySize);
        ok = ReadAll(fd, key.data(), KeySize);
    }
    ::close(fd);
    return ok;
}

bool PasswordProtector::Protect(const QString& secret, QByteArray& sealed) const
{
    QByteArray key;
    if (!LoadKey(key, true))
        return false;
    const QByteArray plain = secret.toUtf8();
    // GCM must not reuse a nonce under one key, so each call draws a new one. Sealing the same
    // text twice therefore gives different bytes.
    unsigned char nonce[NonceSize];
    if (RAND_bytes(nonce, NonceSize) != 1)
        return false;
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    // GCM ciphertext is as long as the plain text; the 16 extra bytes are spare room and are cut
    // off by the resize below.
    QByteArray cipher(plain.size() + 16, '\0');
    unsigned char tag[TagSize];
    int len = 0, total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    // The update with a null output feeds the purpose text in as authenticated but unencrypted
    // data. It has to come before the update that encrypts.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(m_purpose.constData()),
                          m_purpose.size()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &len,
                          reinterpret_cast<const unsigned char*>(plain.constData()), plain.size()) != 1)
        return false;
    total = len;
    // The tag covers everything fed in, so it can be fetched only after the final step.
    if (EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, tag) != 1)
        return false;
    total += len;
    cipher.resize(total);
    sealed = QByteArray(Magic, 4) + QByteArray(reinterpret_cast<const char*>(nonce), NonceSize) + cipher +
             QByteArray(reinterpret_cast<const char*>(tag), TagSize);
    return true;
}

bool PasswordProtector::Unprotect(const QByteArray& sealed, QString& secret) const
{
    // The minimum is 4 + 12 + 16 = 32 bytes, the size of a sealed empty text. This keeps
    // cipherSize below from going negative.
    if (sealed.size() < 4 + NonceSize + TagSize || !sealed.startsWith(QByteArray(Magic, 4)))
        return false;
    QByteArray key;
    // No key is created here, because a new one could not open an existing value.
    if (!LoadKey(key, false))
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.constData());
    const unsigned char* nonce = bytes + 4;
    const unsigned char* cipher = nonce + NonceSize;
    const int cipherSize = sealed.size() - 4 - NonceSize - TagSize;
    QByteArray tag = sealed.right(TagSize);
    CipherContext ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    QByteArray plain(cipherSize + 16, '\0');
    int len = 0, total = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, k, nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                          reinterpret_cast<const unsigned char*>(m_purpose.constData()),
                          m_purpose.size()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, cipher,
                          cipherSize) != 1)
        return false;
    total = len;
    // The final step compares the tag. Until it succeeds the decrypted bytes are unverified, so
    // secret is assigned only afterwards and keeps its old value on failure.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total, &len) != 1)
        return false;
    total += len;
    plain.resize(total);
    secret = QString::fromUtf8(plain);
    return true;
}
