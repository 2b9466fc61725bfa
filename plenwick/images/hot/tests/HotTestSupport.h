// Packed DIBs for the hot-source tests, and a private runtime directory with its socket path.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace hottest
{
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

/// A 24-bit bottom-up DIB of `width` × `height`, every pixel of the grey `shade`.
inline std::vector<uint8_t> Dib24(int width, int height, uint8_t shade = 128)
{
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(40 + stride * size_t(height), 0);
    Put32(b, 0, 40);
    Put32(b, 4, uint32_t(width));
    Put32(b, 8, uint32_t(height));
    b[12] = 1;
    b[14] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            b[40 + stride * size_t(y) + size_t(x)] = shade;
    return b;
}

/// A BMP file of the DIB (the 14-byte file header in front).
inline void WriteBmp(const QString& path, const std::vector<uint8_t>& dib)
{
    std::vector<uint8_t> file(14 + dib.size(), 0);
    file[0] = 'B';
    file[1] = 'M';
    Put32(file, 2, uint32_t(file.size()));
    Put32(file, 10, 14 + 40);
    std::copy(dib.begin(), dib.end(), file.begin() + 14);
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(file.data()), qint64(file.size()));
}

/// A runtime directory of mode 0700 for the test's socket.
struct RuntimeDir
{
    RuntimeDir()
    {
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString Socket() const { return dir.filePath(QStringLiteral("plenwick-hot.sock")); }
    QTemporaryDir dir;
};
} // namespace hottest
