// Bitmap fitting, decoding, JPEG encoding and hashing through the engine, and height texts.
#include "plenwick/document/DocumentRuntime.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/Variant.h"
#include "platform/engine/Engine.h"
#include "plenwick/document/DocumentLogInternal.h"
#include "shared/foundation/Md5.h"
#include "shared/foundation/MyException.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace
{
// Fits engine bitmaps to a byte budget, decodes them from streams, writes them as JPEG, hashes
// their raster lines and turns height texts into whole numbers. Both Convert functions hand their
// pixel format to FitBitmapToBudget, which answers with the source itself, a full copy or a scaled
// copy. The fast-resize flag is shared by the whole process and read at each scaling, so a change
// affects later scalings only.
bool& FastResizeFlag()
{
    static bool fast = false;
    return fast;
}

// Throws instead of returning null, so callers can use the result unchecked.
BitmapPtr NewBitmap()
{
    BitmapPtr bitmap = jvxImage::CreateBitmap();
    if (!bitmap)
        throw CMyException(E_CANNOT_CREATE_BITMAP, "E_CANNOT_CREATE_BITMAP", "DocumentRuntime", __LINE__);
    return bitmap;
}

// Gives null when the engine refuses the copy, but lets the exception of NewBitmap through.
BitmapPtr CopyOf(jvxImage::IBitmap* source)
{
    BitmapPtr copy = NewBitmap();
    if (FAILED(copy->Init(0)) || FAILED(copy->CopyFrom(source)))
        return nullptr;
    return copy;
}
} // namespace

void SetFastResize(bool fast)
{
    FastResizeFlag() = fast;
}
bool GetFastResize()
{
    return FastResizeFlag();
}

// Without forceCopy the result may be the source object itself, so changing it would change the
// source too. Null means there was no source or the work failed.
BitmapPtr FitBitmapToBudget(jvxImage::IBitmap* source, uint64_t budget, int bytesPerPixel, int depth,
                            bool forceCopy)
{
    if (!source)
        return nullptr;
    try
    {
        // A budget of zero means no limit, so the size is not even asked for.
        if (budget == 0)
            return forceCopy ? CopyOf(source) : BitmapPtr(source);
        LONG width = 0, height = 0;
        if (FAILED(source->GetWidth(&width)) || FAILED(source->GetHeight(&height)))
            return nullptr;
        // An empty bitmap has no size to scale by (the product would be a zero divisor).
        if (width <= 0 || height <= 0 || bytesPerPixel <= 0)
            return forceCopy ? CopyOf(source) : BitmapPtr(source);
        // In 64-bit: large images overflow a 32-bit product.
        const double bytes =
            static_cast<double>(width) * static_cast<double>(height) * static_cast<double>(bytesPerPixel);
        // The root spreads the reduction over both sides: 4000 x 3000 at 3 bytes is 36,000,000
        // bytes, and a budget of 9,000,000 gives f = 0.5 and 2000 x 1500.
        const double f = std::sqrt(static_cast<double>(budget) / bytes);
        auto w = static_cast<LONG>(std::trunc(width * f));
        auto h = static_cast<LONG>(std::trunc(height * f));
        // Truncation can turn a nearly square image square. The longer side gets a pixel back to
        // keep the orientation: 101 x 100 at f = 0.5 gives 50 x 50, then 51 x 50.
        if (w == h && width != height)
        {
            if (height < width)
                ++w;
            else
                ++h;
        }
        // Both sides must get smaller and keep at least one pixel. A 1000 x 1 image at f = 0.5
        // would have height 0, so it keeps its full size.
        const bool shrink = w < width && h < height && w > 0 && h > 0;
        if (!shrink && !forceCopy)
            return BitmapPtr(source);
        if (!shrink)
            return CopyOf(source);
        // The copy is scaled from the source's pixels: no full-size copy is made first.
        BitmapPtr copy = NewBitmap();
        if (FAILED(copy->Init(0)) ||
            FAILED(jvxImage::CopyScaled(copy.Get(), source, w, h, depth, !GetFastResize())))
            return nullptr;
        return copy;
    }
    catch (...)
    {
        // This also takes the exception of NewBitmap, so callers see null for every failure here.
        LogSwallowedException(DocumentLog(), "a bitmap copy was not made");
        return nullptr;
    }
}

BitmapPtr ConvertBitmapToRgb24(jvxImage::IBitmap* source, uint64_t budget, bool forceCopy)
{
    return FitBitmapToBudget(source, budget, 3, 24, forceCopy);
}

// At one byte per pixel the same budget holds three times the pixels of the 24-bit form.
BitmapPtr ConvertBitmapTo8Bit(jvxImage::IBitmap* source, uint64_t budget, bool forceCopy)
{
    return FitBitmapToBudget(source, budget, 1, 8, forceCopy);
}

BitmapPtr LoadBitmapFromStream(IStream* stream)
{
    if (!stream)
        return nullptr;
    // An empty stream ends here, before a decoder is created. If Stat itself fails, the size is
    // unknown and decoding is still tried.
    STATSTG stat{};
    if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize.QuadPart == 0)
        return nullptr;
    ComPtr<jvxImage::IBitmap3> bitmap;
    const HRESULT hr =
        CoCreateInstance(jvxImage::CLSID_Bitmap, nullptr, CLSCTX_INPROC_SERVER, uuidof<jvxImage::IBitmap3>(),
                         reinterpret_cast<void**>(bitmap.ReleaseAndGetAddressOf()));
    // Failing to create the bitmap class throws, while data that cannot be decoded gives null
    // below; callers have to expect both.
    if (FAILED(hr))
        throw CMyException(hr, "hr", "DocumentRuntime", 196);
    if (FAILED(bitmap->Init(0)) || FAILED(bitmap->LoadFromStreamEx(stream, 0)))
        return nullptr;
    return BitmapPtr(bitmap.Get());
}

// The engine saves to a path, so the JPEG goes through a temporary file and is then copied to the
// stream. The folder is deleted when the function returns, on failure too.
bool EncodeBitmapAsJpeg(jvxImage::IBitmap* bitmap, IStream* output, int level)
{
    if (!bitmap || !output)
        return false;
    LONG quality = 75;
    LONG subFormat = 0;
    if (level != 0)
    {
        // A non-zero level counts only when the bitmap reports a hint of 0: level 2 then gives
        // quality 10 and subFormat 3. Otherwise the defaults above stay.
        SHORT hint = 0;
        if (SUCCEEDED(bitmap->GetJpegHint(&hint)) && hint == 0)
        {
            quality = 10;
            subFormat = level + 1;
        }
    }
    // A folder only this user can enter: nothing can be planted at the file's name.
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/~vjXXXXXX"));
    if (!folder.isValid())
        return false;
    const QString path = folder.filePath(QStringLiteral("image.jpg"));
    if (FAILED(bitmap->SaveFile(reinterpret_cast<const OLECHAR*>(path.utf16()), quality, 24, subFormat)))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray chunk;
    for (;;)
    {
        chunk = file.read(64 * 1024);
        // An empty chunk means the end of the file or a read error; the final return tells them
        // apart.
        if (chunk.isEmpty())
            break;
        ULONG written = 0;
        // A short write counts as a failure. Chunks already written stay in the output, so its
        // content is incomplete after false.
        if (FAILED(output->Write(chunk.constData(), static_cast<ULONG>(chunk.size()), &written)) ||
            written != static_cast<ULONG>(chunk.size()))
            return false;
    }
    return file.error() == QFileDevice::NoError;
}

namespace
{
// The bitmap-processing callback that feeds each raster line into an MD5 digest.
class CBmpCalcKey : public ComObject<jvxImage::IBitmapProcess, jvxImage::IBitmapProcessRaster>
{
public:
    // The digest is borrowed, so it must outlive this object.
    explicit CBmpCalcKey(MD5& md5) : m_md5(md5) {}
    bool SawLine() const { return m_lines > 0; }

    HRESULT GetName(std::u16string* name) override
    {
        if (!name)
            return E_POINTER;
        *name = u"CalcKey";
        return S_OK;
    }
    HRESULT GetParameter(LONG, VARIANT*) override { return S_FALSE; }
    HRESULT BeginProcess() override { return S_OK; }
    HRESULT EndProcess() override { return S_OK; }
    HRESULT GetStartLine(LONG* line) override
    {
        if (!line)
            return E_POINTER;
        *line = 0;
        return S_OK;
    }
    HRESULT GetRasterFormat(LONG* kind, LONG* order, LONG* mode) override
    {
        if (!kind || !order || !mode)
            return E_POINTER;
        *kind = 2;
        *order = 1;
        *mode = 0;
        return S_OK;
    }
    HRESULT GetLineCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT ProcessLine(LONG, BYTE* block) override
    {
        if (!block)
            return E_POINTER;
        // The block starts with a 2-byte length, followed by that many bytes of line data. Only
        // the data enters the digest: a length of 300 hashes bytes 2 to 301.
        uint16_t bytes = 0;
        std::memcpy(&bytes, block, 2);
        m_md5.Update(block + 2, bytes);
        ++m_lines;
        return S_OK;
    }

private:
    MD5& m_md5;
    long m_lines = 0;
};
} // namespace

// Feeds the lines into the caller's digest without finishing it; with a null md5 a local one is
// used and only the result tells anything.
bool HashBitmap(jvxImage::IBitmap* bitmap, MD5* md5)
{
    if (!bitmap)
        return false;
    MD5 own;
    ComPtr<CBmpCalcKey> key = MakeCom<CBmpCalcKey>(md5 ? *md5 : own);
    const HRESULT hr = bitmap->Process(key.Get(), 0);
    // A failure code still counts as success once at least one line has reached the digest.
    return SUCCEEDED(hr) || key->SawLine();
}

// Feet and inches become whole centimetres, cut off rather than rounded: 5'11" is 71 inches,
// 180.34 cm, so 180. Text without the feet form gives its leading number unchanged, and 0 when it
// has none.
int ParseHeightText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("[ ]?([0-9]+)['-]+([ ]?[0-9]+)?[\"]?"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
    {
        // The leading whole number, as the C conversion reads it.
        int i = 0;
        while (i < text.size() && text[i].isSpace())
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            negative = text[i++] == u'-';
        long long value = 0;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 1000000000)
            value = value * 10 + (text[i++].unicode() - u'0');
        return static_cast<int>(negative ? -value : value);
    }
    const long long feet = match.captured(1).toLongLong();
    // Missing inches are captured as empty text, which converts to 0: 6' is 72 inches and gives
    // 182.
    const long long inches = match.captured(2).trimmed().toLongLong();
    return static_cast<int>(std::trunc((static_cast<double>(feet) * 12 + inches) * 2.54));
}
