/*
 * Decodes one packed DIB into a bitmap, makes a small preview with the adjustments drawn in, and
 * then blocks until the host replies or asks for the stop. HotSourceAdjustments reads the shared
 * settings and is meant to be called before the worker is made, so that Run works from its own
 * copy. Run reports to the host once, through ImageReady or Failed, and waits only after
 * ImageReady.
 */
#include "plenwick/images/hot/HotWorker.h"

#include "platform/com/ComError.h"
#include "platform/engine/Engine.h"
#include "platform/engine/IBitmapSample.h"
#include "plenwick/images/import/ImportAdjustments.h"
#include "plenwick/images/import/ImportSettings.h"

#include <exception>

ImageAdjustments HotSourceAdjustments()
{
    const ImportFromHotSettings& s = GetImportFromHotSettings();
    ImageAdjustments a;
    // The unsigned cast catches negative values too: -1 becomes a huge number, fails the test and
    // gives 0, as 4 does.
    a.rotation = unsigned(s.rotate) > 3u ? 0 : s.rotate;
    a.flipY = s.flipVertical;
    a.flipX = s.flipHorizontal;
    if (!s.lut.isEmpty())
        a.lut = FindLutByKey(s.luts, s.lut);
    a.sharpen = s.sharpen;
    return a;
}

HotWorker::HotWorker(std::vector<uint8_t> dib, int number, ImageAdjustments adjustments, HotWorkerHost& host,
                     ImportWorkerChannel& channel)
    : m_dib(std::move(dib)), m_number(number), m_adjustments(std::move(adjustments)), m_host(host),
      m_channel(channel)
{
}

void HotWorker::Run()
{
    std::shared_ptr<HotImageResult> result;
    try
    {
        ComPtr<jvxImage::IBitmap> bitmap = jvxImage::CreateBitmap();
        ComPtr<jvxImage::IBitmapDib> dib = bitmap ? bitmap.As<jvxImage::IBitmapDib>() : nullptr;
        if (dib && dib->LoadDib(m_dib.data(), m_dib.size(), 0) == S_OK)
        {
            // The packed bytes are given up here, since the wait below lasts as long as importing
            // is paused.
            m_dib = {};
            result = std::make_shared<HotImageResult>();
            result->number = m_number;
            result->bitmap = bitmap;
            result->preview = MakeImportPreview(bitmap.Get());
            // The preview shows the adjustments without sharpening; the bitmap stays as decoded
            // and the job applies the adjustments when it takes it.
            ImageAdjustments shown = m_adjustments;
            shown.sharpen.on = false;
            if (result->preview)
                ApplyImportAdjustments(result->preview.Get(), shown);
            result->adjustments = m_adjustments;
        }
    }
    catch (const _com_error& e)
    {
        m_host.Failed(QString::fromStdU16String(e.ErrorMessage()));
        return;
    }
    catch (const std::exception& e)
    {
        m_host.Failed(QString::fromStdString(e.what()));
        return;
    }
    catch (...)
    {
        m_host.Failed(QStringLiteral("The picture could not be decoded."));
        return;
    }
    if (!result)
    {
        m_host.Failed(QString()); // a picture the engine cannot decode is dropped silently
        return;
    }
    // The reset must come before ImageReady: the host may answer as soon as it has the result, and
    // a later reset could wipe that answer and leave Wait blocked.
    m_channel.ResetReply();
    m_host.ImageReady(std::move(result));
    m_channel.Wait();
}
