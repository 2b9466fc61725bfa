// The worker of the hot-source intake: it decodes one handed-over picture on its own thread,
// makes the small preview with the hot-source adjustments, hands the result to its host and
// waits (with no time limit) until the host has dealt with it or the stop is asked. It never
// touches the job. The host's controller owns the thread and joins it.
#pragma once

#include "platform/engine/IBitmap.h"
#include "plenwick/images/import/ImportWorker.h"
#include "shared/imaging/ImageAdjustments.h"

#include <memory>
#include <vector>

/// What the worker hands over.
struct HotImageResult
{
    int number = -1;
    ComPtr<jvxImage::IBitmap> bitmap;
    ComPtr<jvxImage::IBitmap> preview;
    ImageAdjustments adjustments;
};

class HotWorkerHost
{
public:
    virtual ~HotWorkerHost() = default;
    /// Called on the worker thread; the worker then waits for the channel's reply or stop.
    virtual void ImageReady(std::shared_ptr<HotImageResult> result) = 0;
    /// The picture could not be decoded (`message` empty) or an error ended the decoding.
    virtual void Failed(const QString& message) = 0;
};

class HotWorker
{
public:
    /// `adjustments`: the hot-source adjustments, copied when the worker starts.
    HotWorker(std::vector<uint8_t> dib, int number, ImageAdjustments adjustments, HotWorkerHost& host,
              ImportWorkerChannel& channel);
    void Run();

private:
    std::vector<uint8_t> m_dib;
    int m_number;
    ImageAdjustments m_adjustments;
    HotWorkerHost& m_host;
    ImportWorkerChannel& m_channel;
};

/// The adjustments of "Images From Hot": rotation, flips, the LUT whose key is the LUT setting,
/// the sharpen values.
ImageAdjustments HotSourceAdjustments();
