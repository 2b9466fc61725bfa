// Bitmap: the engine's bitmap object (class jvxImage::Bitmap): pixels, mask, mask colour, extra
// data and flags, with loading, saving, the stream form and the pixel operations.
#pragma once

#include "platform/engine/IBitmap.h"
#include "platform/engine/IBitmapEvents.h"
#include "platform/engine/IBitmapSample.h"
#include "platform/engine/IImportHelper.h"
#include "platform/engine/PixelBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace jvxImage
{
class Bitmap : public ComObject<IBitmap4, IRotateFill, ILutSource, IKeyerSettings, IKeyerSamples,
                                IBitmapSample, IBitmapDib, IImportHelper, IViewHelperA, IBitmapProgress>
{
public:
    // IBitmap
    HRESULT Init(LONG flags) override;
    HRESULT GetWidth(LONG* width) override;
    HRESULT GetHeight(LONG* height) override;
    HRESULT CopyFrom(IBitmap* source) override;
    HRESULT LoadFile(const OLECHAR* path, LONG depth) override;
    HRESULT LoadFileImage(const OLECHAR* path, LONG width, LONG height, LONG depth) override;
    HRESULT SaveFile(const OLECHAR* path, LONG quality, LONG depth, LONG subFormat) override;
    HRESULT Resize(LONG width, LONG height, LONG depth) override;
    HRESULT ResizeAlt(LONG width, LONG height, LONG depth) override;
    HRESULT Rotate(float turn) override;
    HRESULT GetJpegHint(SHORT* hint) override;
    HRESULT SetStreamOptions(LONG extra, LONG predictor) override;
    HRESULT SaveToStream(IStream* stream, LONG flags) override;
    HRESULT LoadFromStream(IStream* stream, LONG flags) override;
    HRESULT SetMask(IBitmap* mask) override;
    HRESULT RemoveMask() override;
    HRESULT SetMaskColor(LONG color) override;
    HRESULT GetHasMask(BOOL* hasMask) override;
    HRESULT GetHasExtraData(BOOL* hasExtra) override;
    HRESULT Process(IBitmapProcess* process, LONG flags) override;
    HRESULT HueKey(float hue, float angle1, float angle2, float fraction1, float fraction2) override;
    HRESULT GetData(BitmapData* data) override;
    // IBitmap2
    HRESULT FlipX() override;
    HRESULT FlipY() override;
    HRESULT Sharpen(USHORT kernel, USHORT strength) override;
    // IBitmap3
    HRESULT SetLoadOption(LONG option) override;
    HRESULT LoadFromStreamEx(IStream* stream, LONG flags) override;
    // IBitmap4
    HRESULT AdjustSaturation(float factor) override;
    // IRotateFill
    HRESULT RotateFill(float turn, LONG flags, COLORREF fill) override;
    // ILutSource
    HRESULT ApplyTable(const VARIANT* table) override;
    // IKeyerSettings, IKeyerSamples: answered only while a keyer backend is installed
    HRESULT ApplyKeyerSettings(const char* settings) override;
    HRESULT ApplyKeyerSamples(const char* opaque, const char* garbage, float turn) override;
    // IBitmapSample (Bitmap_Sample.cpp)
    HRESULT GetSample(const RECT* rect, VARIANT* sample) override;
    HRESULT GetMatte(IBitmap** matte) override;
    // IBitmapDib (Bitmap_Sample.cpp)
    HRESULT LoadDib(const BYTE* dib, size_t size, LONG depth) override;
    // IImportHelper (Bitmap_Sample.cpp)
    HRESULT GetBarcode(BSTR* text) override;
    // IViewHelperA (Bitmap_Sample.cpp)
    HRESULT EnumFaces(LONG flags, IViewHelperB** faces) override;
    // IBitmapProgress (Bitmap_Sample.cpp)
    HRESULT SetProgress(LONG steps, void* cookie) override;
    HRESULT Advise(IBitmapEvents* sink) override;

    /// The pixels, for the engine's own classes.
    const PixelBuffer& Pixels() const { return m_buffer; }
    /// The transparent colour (0x00BBGGRR), -1 for none.
    int32_t MaskColor() const { return m_maskColor; }
    /// The stream form this bitmap was read from or last written as, while its content and
    /// stream options have not changed since (null otherwise): writing it again gives the same
    /// picture without compressing it anew.
    std::shared_ptr<const std::vector<uint8_t>> KeptForm() const
    {
        return m_formStamp == m_stamp ? m_form : nullptr;
    }
    void KeepForm(std::shared_ptr<const std::vector<uint8_t>> form)
    {
        m_form = std::move(form);
        m_formStamp = m_stamp;
    }
    /// Replaces the content by a decoded picture or stream form.
    void Assign(PixelBuffer buffer, int32_t maskColor, bool jpegHint, std::vector<uint8_t> extra);
    /// What CopyFrom (source) and then Resize (smooth false) or ResizeAlt (smooth true) make of
    /// this bitmap, scaling from the source's pixels rather than from a copy of them.
    HRESULT CopyScaledFrom(IBitmap* source, LONG width, LONG height, LONG depth, bool smooth);

protected:
    void* FindInterface(REFIID riid) override;

private:
    // Called after every change of the pixels: extra data (file metadata) no longer describes
    // them unless the load option keeps it.
    void PixelsChanged();
    /// `reducible`: a file load, decoded at the reduction of the thread's ScopedJpegReduction.
    HRESULT LoadDecoded(const std::vector<uint8_t>& bytes, LONG depth, int32_t boxWidth, int32_t boxHeight,
                        bool reducible = false);
    HRESULT Turn(float turn, COLORREF fill);
    HRESULT ScaleTo(LONG width, LONG height, LONG depth, bool smooth);

    // The start, progress and end reports of one file load to the connected sink.
    class LoadProgress
    {
    public:
        explicit LoadProgress(Bitmap& bitmap);
        LoadProgress(const LoadProgress&) = delete;
        LoadProgress& operator=(const LoadProgress&) = delete;
        ~LoadProgress();
        void Half();
        void Whole();

    private:
        Bitmap& m_bitmap;
        ComPtr<IBitmapEvents> m_events;
        LONG m_steps = 0;
        void* m_cookie = nullptr;
    };

    // Counts the changes of the content, so that a kept stream form is known to be stale.
    void Changed() { ++m_stamp; }
    uint64_t m_stamp = 0;
    uint64_t m_formStamp = ~uint64_t(0);
    std::shared_ptr<const std::vector<uint8_t>> m_form;

    LONG m_progressSteps = 0;
    void* m_progressCookie = nullptr;
    ComPtr<IBitmapEvents> m_events;
    PixelBuffer m_buffer;
    int32_t m_maskColor = -1;
    bool m_jpegHint = false;
    std::vector<uint8_t> m_extra;
    LONG m_flags = 0;
    LONG m_streamExtra = 0;
    LONG m_streamPredictor = 0;
    LONG m_loadOption = 0;
};

/// The engine Bitmap behind an IBitmap, or null when the object is not one of ours.
Bitmap* AsEngineBitmap(IBitmap* bitmap);
} // namespace jvxImage
