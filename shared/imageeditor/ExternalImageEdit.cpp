// One run of the external image editor: temporary pictures, the editor process and the
// pictures that changed.
#include "shared/imageeditor/ExternalImageEdit.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "shared/foundation/MyException.h"
#include "shared/foundation/PathFunctions.h"
#include "shared/foundation/SystemFunctions.h"
#include "shared/foundation/UiServices.h"
#include "shared/settings/ImageEditorSetting.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace
{
// Stores the low byte first, as the "II" mark in the TIFF header promises: 0x1234 becomes 34 12.
// The array must already reach past offset + 1.
void PutU16(QByteArray& out, int offset, uint16_t v)
{
    out[offset] = char(v & 0xFF);
    out[offset + 1] = char(v >> 8);
}

// The same order for four bytes: 0x12345678 becomes 78 56 34 12.
void PutU32(QByteArray& out, int offset, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[offset + i] = char((v >> (8 * i)) & 0xFF);
}

// Writes every byte through the descriptor; false on a write error.
bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0)
    {
        // One call may write only part of the bytes, so the pointer and the rest move on by what
        // was taken. A call interrupted by a signal is repeated.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as an error too, otherwise the loop could go round for ever without
        // progress.
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}
} // namespace

// Builds the whole file in memory: a little-endian header, one directory of tags, the bit depths
// and a single uncompressed strip. Throws a COM error for a null bitmap, for one without size or
// pixels, and for one too large. A mask becomes an extra alpha sample after the colour samples of
// each pixel.
QByteArray EncodeBitmapAsTiff(const BitmapPtr& bitmap)
{
    if (!bitmap)
        _com_issue_error(E_POINTER);
    jvxImage::BitmapData data;
    ComCheck(bitmap->GetData(&data));
    if (data.width <= 0 || data.height <= 0 || !data.pixels)
        _com_issue_error(E_INVALIDARG);

    // Depth 8 is one grey byte per pixel; every other depth is read as three bytes per pixel.
    const bool grey = data.depth == 8;
    const bool alpha = data.mask != nullptr;
    const uint16_t samples = uint16_t((grey ? 1 : 3) + (alpha ? 1 : 0));
    const uint64_t width = uint64_t(data.width);
    const uint64_t height = uint64_t(data.height);
    // Calculated in 64 bits, so that the limit below sees the true size. The limit leaves room for
    // the header, so that pixelOffset plus the strip still fits the int passed to resize.
    const uint64_t stripBytes = width * height * samples;
    if (stripBytes > 0x7FFF0000ull)
        _com_issue_error(E_OUTOFMEMORY); // beyond what one uncompressed strip can hold here

    // Layout: header (8), IFD (2 + 12 per entry + 4), bits per sample (2 per sample), pixels.
    const uint16_t entryCount = alpha ? 11 : 10;
    const int ifdOffset = 8;
    // The offsets follow from the number of entries. For RGB without alpha, 8 + 2 + 120 + 4 puts
    // the bit depths at 134 and the pixels at 140; with alpha, 11 entries move them to 146 and
    // 154.
    const int bitsOffset = ifdOffset + 2 + 12 * entryCount + 4;
    const int pixelOffset = bitsOffset + 2 * samples;
    QByteArray out(pixelOffset, '\0');
    out[0] = 'I';
    out[1] = 'I';
    PutU16(out, 2, 42);
    PutU32(out, 4, ifdOffset);
    PutU16(out, ifdOffset, entryCount);
    int at = ifdOffset + 2;
    // Appends one 12-byte entry and moves `at` on. The calls below must match entryCount in
    // number, since the offsets were computed from it, and TIFF wants the tags in ascending order.
    // A single short fills the first two bytes of the value field, and the rest keeps the zeros of
    // the initial fill.
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
    {
        PutU16(out, at, tag);
        PutU16(out, at + 2, type);
        PutU32(out, at + 4, count);
        if (type == 3 && count == 1)
            PutU16(out, at + 8, uint16_t(value));
        else
            PutU32(out, at + 8, value);
        at += 12;
    };
    constexpr uint16_t kShort = 3;
    constexpr uint16_t kLong = 4;
    entry(256, kLong, 1, uint32_t(width));  // ImageWidth
    entry(257, kLong, 1, uint32_t(height)); // ImageLength
    // The value field holds four bytes, so the depths of one or two samples fit in it. Three or
    // four samples need 6 or 8 bytes, and the field then holds the offset of the list.
    if (samples == 1)
        entry(258, kShort, 1, 8); // BitsPerSample
    else if (samples == 2)
        entry(258, kShort, 2, 8u | (8u << 16)); // two fit inline
    else
        entry(258, kShort, samples, uint32_t(bitsOffset));
    entry(259, kShort, 1, 1);                    // no compression
    entry(262, kShort, 1, grey ? 1 : 2);         // BlackIsZero / RGB
    entry(273, kLong, 1, uint32_t(pixelOffset)); // StripOffsets
    entry(277, kShort, 1, samples);              // SamplesPerPixel
    entry(278, kLong, 1, uint32_t(height));      // RowsPerStrip
    entry(279, kLong, 1, uint32_t(stripBytes));  // StripByteCounts
    entry(284, kShort, 1, 1);                    // chunky
    if (alpha)
        entry(338, kShort, 1, 2); // unassociated alpha
    PutU32(out, at, 0);           // no next IFD
    // Written for one or two samples as well, where no entry points to the list; the space is part
    // of pixelOffset in any case.
    for (int i = 0; i < samples; ++i)
        PutU16(out, bitsOffset + 2 * i, 8);

    // The pointer is taken after the resize, which may move the buffer.
    out.resize(pixelOffset + int(stripBytes));
    char* dst = out.data() + pixelOffset;
    for (uint64_t y = 0; y < height; ++y)
    {
        // Source rows are `stride` bytes apart and may carry padding, while mask rows are exactly
        // `width` bytes apart. The output has no padding, so the loops write just stripBytes
        // bytes.
        const BYTE* row = data.pixels + y * data.stride;
        const BYTE* maskRow = alpha ? data.mask + y * width : nullptr;
        for (uint64_t x = 0; x < width; ++x)
        {
            if (grey)
            {
                *dst++ = char(row[x]);
            }
            else
            {
                // The engine keeps BGR; TIFF wants RGB.
                *dst++ = char(row[3 * x + 2]);
                *dst++ = char(row[3 * x + 1]);
                *dst++ = char(row[3 * x]);
            }
            if (alpha)
                *dst++ = char(maskRow[x]);
        }
    }
    return out;
}

// Takes the editor set in the options at this moment; a later change of the setting does not reach
// this object.
CExternalImageEdit::CExternalImageEdit() : CExternalImageEdit(ImageEditorProgram()) {}

CExternalImageEdit::CExternalImageEdit(const QString& program) : m_program(program) {}

// This body runs before the members are destroyed, so the pictures are deleted while the private
// folder still exists.
CExternalImageEdit::~CExternalImageEdit()
{
    // Only the files this edit set made are deleted; files added by path are the user's.
    for (const auto& [name, entry] : m_entries)
    {
        if (entry.owned)
            QFile::remove(entry.path);
    }
    // m_folder removes the private folder itself.
}

bool CExternalImageEdit::HasEditor()
{
    return !ImageEditorProgram().isEmpty();
}

// Registers a file of the user under `name`. If the name held a temporary picture, that file is
// deleted here, because no entry would remember it any more.
void CExternalImageEdit::AddFile(const QString& name, const QString& path)
{
    Entry entry;
    // An absolute path can never be taken for an option of the editor.
    entry.path = QFileInfo(ToSystemPath(path)).absoluteFilePath();
    auto it = m_entries.find(name);
    if (it != m_entries.end() && it->second.owned)
        QFile::remove(it->second.path);
    m_entries[name] = entry;
}

// Writes the picture to a private file that this object owns. The new file is complete before the
// old one is deleted, so a failure to encode or write throws and leaves the earlier entry as it
// was.
void CExternalImageEdit::AddImage(const QString& name, const BitmapPtr& image)
{
    if (!image)
        _com_issue_error(E_POINTER);
    const QByteArray bytes = EncodeBitmapAsTiff(image);
    // Named by a counter, not by the caller's name: image ids may hold "/" or "+".
    const QString path =
        WritePrivateEditFile(m_folder, QStringLiteral("picture-%1.tif").arg(++m_fileCount), bytes);
    auto it = m_entries.find(name);
    if (it != m_entries.end() && it->second.owned)
        QFile::remove(it->second.path);
    Entry entry;
    entry.path = path;
    entry.owned = true;
    m_entries[name] = entry;
}

bool CExternalImageEdit::Contains(const QString& name) const
{
    return m_entries.count(name) != 0;
}

// Gives an empty string for an unknown name.
QString CExternalImageEdit::GetPath(const QString& name) const
{
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? QString() : it->second.path;
}

// Null means an unknown name or a picture the last run did not change. Otherwise the file is read
// again at each call, so it must still exist.
BitmapPtr CExternalImageEdit::GetChangedImage(const QString& name) const
{
    const auto it = m_entries.find(name);
    if (it == m_entries.end() || !it->second.changed)
        return nullptr;
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    if (!bitmap)
        _com_issue_error(E_OUTOFMEMORY);
    ComCheck(bitmap->LoadFile(it->second.path.toStdU16String().c_str(), 0));
    return bitmap;
}

// Notes the state of each file, starts the editor with all paths, waits until it ends and
// compares. False means that the editor never started; true says nothing about changes, and the
// editor's exit code is not looked at.
bool CExternalImageEdit::Run()
{
    UiServices& ui = GetUiServices();
    if (m_program.isEmpty())
    {
        ui.MessageBox(QStringLiteral("No image editor is set in the options."), ApplicationName(),
                      MB_OK | MB_ICONWARNING);
        return false;
    }
    QStringList arguments;
    for (auto& [name, entry] : m_entries)
    {
        const QFileInfo info(entry.path);
        // The state before the editor starts. A missing file gets size -1, which no real file has,
        // and `changed` is cleared because an earlier run may have set it.
        entry.haveBefore = info.exists();
        entry.beforeTime = info.lastModified();
        entry.beforeSize = info.exists() ? info.size() : -1;
        entry.changed = false;
        arguments << entry.path;
    }

    // The program and each file are separate arguments of the new process: no shell sees them.
    QProcess process;
    process.setProgram(ToSystemPath(m_program));
    process.setArguments(arguments);
    process.setWorkingDirectory(ProgramFolder());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QIODevice::NotOpen);
    // -1 waits without a time limit, so false means that the start itself failed.
    if (!process.waitForStarted(-1))
    {
        ui.MessageBox(
            QStringLiteral("Cannot start the image editor %1: %2").arg(m_program, process.errorString()),
            ApplicationName(), MB_OK | MB_ICONERROR);
        return false;
    }
    // The program's windows go on painting while the editor runs.
    while (!process.waitForFinished(50))
    {
        // waitForFinished gives false when the 50 ms run out, but also when the process has
        // already ended. Without this check the second case would loop for ever.
        if (process.state() == QProcess::NotRunning)
            break;
        // Event handlers of the program run inside this call, so they must not destroy this object
        // while the editor is open.
        QCoreApplication::processEvents();
    }

    for (auto& [name, entry] : m_entries)
    {
        const QFileInfo info(entry.path);
        // A file the editor removed keeps `changed` false, so GetChangedImage does not try to load
        // it.
        if (!info.exists())
            continue;
        // A file that was missing before and exists now counts as changed. Otherwise a different
        // time or size is enough; the contents are not compared.
        entry.changed =
            !entry.haveBefore || info.lastModified() != entry.beforeTime || info.size() != entry.beforeSize;
    }
    return true;
}

// Makes the private folder on the first call and uses it again afterwards. The caller owns it
// through `folder`, and the files last no longer than that object. `fileName` must be new in the
// folder, because an existing file is not overwritten. Any failure throws CMyException.
QString WritePrivateEditFile(std::unique_ptr<QTemporaryDir>& folder, const QString& fileName,
                             const QByteArray& bytes)
{
    if (!folder)
    {
        QString temp;
        if (!QueryTempFolder(temp))
            throw CMyException(E_FAIL, QStringLiteral("No temporary folder for the image editor"));
        // Held in a local until it proves valid, so a failure leaves `folder` null and the next
        // call tries again. QTemporaryDir replaces the X characters to get a name not yet in use.
        auto made = std::make_unique<QTemporaryDir>(ToSystemPath(AddTrailingSeparator(temp)) +
                                                    QStringLiteral("~vjXXXXXX"));
        if (!made->isValid())
            throw CMyException(E_FAIL,
                               QStringLiteral("Cannot make a temporary folder for the image editor: ") +
                                   made->errorString());
        folder = std::move(made);
    }
    const QString path = QDir(folder->path()).filePath(fileName);
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL fails if the name exists, so no other file is overwritten, and O_NOFOLLOW refuses a
    // symbolic link. 0600 keeps the picture private to the user, and O_CLOEXEC keeps the
    // descriptor out of the editor process.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw CMyException(
            E_FAIL,
            QStringLiteral("Cannot create %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    const bool written = WriteAll(fd, bytes);
    // Closed even after a failed write, so the descriptor does not leak. The result matters,
    // because some file systems report a write error only on closing.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
    {
        // A partly written picture must not stay behind: the caller gets no path and could not
        // delete it.
        QFile::remove(path);
        throw CMyException(E_FAIL, QStringLiteral("Cannot write %1").arg(path));
    }
    return path;
}
