// JPEG decoding (full or reduced scale, straight to BGR or grey) and encoding over libjpeg-turbo.
#include "platform/engine/Codec.h"

#include "platform/engine/IBitmap.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jerror.h>
#include <jpeglib.h>

namespace jvxImage
{
namespace
{
// Decodes and encodes JPEG through libjpeg-turbo, whose fatal errors arrive as a callback that
// must not return. Each public function owns the library object, this error record and the C++
// buffers, and lends them to a Core function that holds the setjmp frame. Whether Core returns
// normally or after a jump, the public function then destroys the library object and passes on a
// result. The member pub has to stay first, because the callbacks cast the library's pointer to it
// back to the whole record.
struct JpegError
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    bool truncated = false;
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo)
{
    // The value 1 makes setjmp return a second time, now non-zero, in whichever Core function is
    // running.
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// Negative levels are warnings, after which the library carries on. This replaces its default
// handler, so nothing is printed, and warnings other than the two tested here are ignored.
void OnJpegMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    // Data that ends early (at the end of the file, or at a marker inside the entropy-coded
    // data) is filled with grey by the library; we count it as corrupt, which also stops a tiny
    // file from making the decoder produce a huge grey picture.
    if (level < 0 && (err->pub.msg_code == JWRN_JPEG_EOF || err->pub.msg_code == JWRN_HIT_MARKER))
        err->truncated = true;
}

struct Marker
{
    uint8_t code;
    const uint8_t* data;
    unsigned length;
};

// Runs the decode inside one setjmp frame, with no C++ objects that need destruction on the
// jump path living in this function.
HRESULT DecodeJpegCore(jpeg_decompress_struct& cinfo, JpegError& err, const uint8_t* data, size_t size,
                       const DecodeOptions& options, DecodedPicture& out, RowWriter& writer,
                       std::vector<uint8_t>& cmykRow)
{
    // Set before the library object is created, because creation can already report a fatal error.
    if (setjmp(err.jump))
        return E_NOT_A_PICTURE;
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    // Markers are kept only if requested before the header is read. The limit 0xFFFF is large
    // enough for a whole APP1 or APP2 block.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK)
        return E_NOT_A_PICTURE;
    if (!PixelBuffer::SizeAllowed(cinfo.image_width, cinfo.image_height))
        return E_NOT_A_PICTURE;
    // Progressive and multi-scan files keep every coefficient of the picture in memory before
    // the first row comes out. Bound the library's own memory by what the input can plausibly
    // describe; beyond that it stops with an error (it has no backing store), so a tiny file
    // cannot claim a huge picture's worth of memory.
    size_t limit = options.memoryLimit;
    // The input size is capped before the multiplication so that the result still fits a long. An
    // input of 1 MiB gets 256 MiB + 128 MiB = 384 MiB.
    if (limit == 0)
        limit = std::min<size_t>(size_t(LONG_MAX) / 512, size) * 256 + (size_t(128) << 20);
    cinfo.mem->max_memory_to_use = long(std::min<size_t>(limit, LONG_MAX));

    bool greyFile = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    bool grey = options.depth == 8 || (options.depth == 0 && greyFile);
    // The library does not convert CMYK to BGR or grey itself, so such files are read as four
    // channels and converted row by row below.
    if (cmyk)
        cinfo.out_color_space = JCS_CMYK;
    else
        cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;

    if (options.boxWidth > 0 && options.boxHeight > 0)
    {
        int32_t tw = 0, th = 0;
        FitInsideBox(int32_t(cinfo.image_width), int32_t(cinfo.image_height), options.boxWidth,
                     options.boxHeight, tw, th);
        // The smallest power-of-two scale whose output still covers the fitted size.
        for (unsigned denom : {8u, 4u, 2u})
        {
            // Rounds up as the library does for its scaled output. For 3000 × 2000 fitted to 400 ×
            // 267, 1/8 gives 375 × 250 and is too small, while 1/4 gives 750 × 500 and is taken.
            unsigned w = (cinfo.image_width + denom - 1) / denom;
            unsigned h = (cinfo.image_height + denom - 1) / denom;
            if (w >= unsigned(tw) && h >= unsigned(th))
            {
                cinfo.scale_num = 1;
                cinfo.scale_denom = denom;
                break;
            }
        }
    }
    else if (options.jpegReduction)
    {
        const int denom = options.jpegReduction(int32_t(cinfo.image_width), int32_t(cinfo.image_height));
        if (denom == 2 || denom == 4 || denom == 8)
        {
            cinfo.scale_num = 1;
            cinfo.scale_denom = unsigned(denom);
        }
    }
    // Colour space and scale must be set before this call, and the output size used below reflects
    // them.
    jpeg_start_decompress(&cinfo);
    PixelFormat format = grey ? PixelFormat::Grey8 : PixelFormat::Bgr24;
    if (FAILED(writer.Begin(out.buffer, int32_t(cinfo.output_width), int32_t(cinfo.output_height), format,
                            size)))
        return E_NOT_A_PICTURE;
    if (cmyk)
        cmykRow.resize(size_t(cinfo.output_width) * 4);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        uint8_t* row = writer.Next();
        if (!row)
            return E_OUTOFMEMORY;
        // CMYK needs four bytes per pixel, more than the output row holds, so those lines go
        // through the side buffer.
        JSAMPROW target = cmyk ? cmykRow.data() : row;
        // Early end of data is only a warning to the library, which still delivers a row, so the
        // flag is tested after each one.
        if (jpeg_read_scanlines(&cinfo, &target, 1) != 1 || err.truncated)
            return E_NOT_A_PICTURE;
        if (cmyk)
        {
            // Adobe writes CMYK inverted: each value is already 255 minus the ink.
            const uint8_t* s = cmykRow.data();
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x, s += 4)
            {
                // With inverted values, 255 in the fourth channel means no black and leaves the
                // colour as it is. A channel of 200 with k = 128 gives 25600 / 255 = 100.
                unsigned k = s[3];
                uint8_t r = uint8_t(s[0] * k / 255), g = uint8_t(s[1] * k / 255), b = uint8_t(s[2] * k / 255);
                if (grey)
                    row[x] = Luma(b, g, r);
                else
                {
                    row[3 * x] = b;
                    row[3 * x + 1] = g;
                    row[3 * x + 2] = r;
                }
            }
        }
    }
    size_t kept = 0;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
    {
        // The 5 counts the marker code and the length stored before each block. A block that would
        // pass the limit is left out whole, and a later, smaller one may still fit.
        if (kept + m->data_length + 5 > kMaxMetadata)
            continue;
        out.metadata.push_back(uint8_t(m->marker));
        // The length is stored low byte first: an APP1 block of 300 bytes starts with E1 2C 01 00
        // 00.
        for (int i = 0; i < 4; ++i)
            out.metadata.push_back(uint8_t(m->data_length >> (8 * i)));
        out.metadata.insert(out.metadata.end(), m->data, m->data + m->data_length);
        kept = out.metadata.size();
    }
    // Finishing releases the saved markers, so they had to be copied before. It also reads on to
    // the end of the image and can raise the truncation flag once more, hence the test after it.
    jpeg_finish_decompress(&cinfo);
    if (err.truncated)
        return E_NOT_A_PICTURE;
    return S_OK;
}

HRESULT EncodeJpegCore(jpeg_compress_struct& cinfo, JpegError& err, const PixelBuffer& picture, int quality,
                       bool grey, int subFormat, unsigned char** mem, unsigned long* memSize,
                       std::vector<uint8_t>& greyRow)
{
    if (setjmp(err.jump))
        return E_FAIL;
    jpeg_create_compress(&cinfo);
    // As mem starts out null, the library allocates the output with malloc, and EncodeJpeg has to
    // free it.
    jpeg_mem_dest(&cinfo, mem, memSize);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    bool sourceGrey = picture.format == PixelFormat::Grey8;
    if (grey)
    {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    }
    else
    {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_EXT_BGR;
    }
    // The defaults depend on the input colour space set above and overwrite quality and sampling,
    // so those two must follow.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (!grey)
    {
        // A luma factor of 2 in both directions, against 1 for the colour channels, gives 4:2:0; a
        // factor of 1 gives 4:4:4. A grey file has a single channel and skips this.
        int h = subFormat == 1 ? 1 : 2;
        cinfo.comp_info[0].h_samp_factor = h;
        cinfo.comp_info[0].v_samp_factor = h;
    }
    if (subFormat == 2)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // Three bytes per pixel are enough for either conversion: BGR to grey uses a third of the row,
    // grey to BGR all of it.
    greyRow.resize(size_t(picture.width) * 3);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        const uint8_t* src = picture.Row(int32_t(cinfo.next_scanline));
        // The library's row type is not const, but compression only reads the samples.
        JSAMPROW row = const_cast<JSAMPROW>(src);
        if (grey && !sourceGrey)
        {
            for (int32_t x = 0; x < picture.width; ++x)
                greyRow[size_t(x)] = Luma(src[3 * x], src[3 * x + 1], src[3 * x + 2]);
            row = greyRow.data();
        }
        else if (!grey && sourceGrey)
        {
            for (int32_t x = 0; x < picture.width; ++x)
                greyRow[3 * size_t(x)] = greyRow[3 * size_t(x) + 1] = greyRow[3 * size_t(x) + 2] = src[x];
            row = greyRow.data();
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    return S_OK;
}
} // namespace

HRESULT DecodeJpeg(const uint8_t* data, size_t size, const DecodeOptions& options, DecodedPicture& out)
{
    jpeg_decompress_struct cinfo{};
    JpegError err{};
    // The error handlers must be in place before creation, which may already need them.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnJpegError;
    err.pub.emit_message = OnJpegMessage;
    RowWriter writer;
    std::vector<uint8_t> cmykRow;
    DecodedPicture result;
    HRESULT hr = DecodeJpegCore(cinfo, err, data, size, options, result, writer, cmykRow);
    // Runs after success and after a jump alike. As cinfo starts zeroed, this is valid even when
    // creation itself failed.
    jpeg_destroy_decompress(&cinfo);
    if (FAILED(hr))
        return hr;
    result.fromJpeg = true;
    out = std::move(result);
    return S_OK;
}

HRESULT EncodeJpeg(const PixelBuffer& picture, int quality, bool grey, int subFormat,
                   std::vector<uint8_t>& out)
{
    if (quality < 1 || quality > 100 || subFormat < 0 || subFormat > 2 || picture.Empty())
        return E_INVALIDARG;
    jpeg_compress_struct cinfo{};
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnJpegError;
    err.pub.emit_message = OnJpegMessage;
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    std::vector<uint8_t> greyRow;
    HRESULT hr = EncodeJpegCore(cinfo, err, picture, quality, grey, subFormat, &mem, &memSize, greyRow);
    jpeg_destroy_compress(&cinfo);
    // The bytes are copied out only after success, so on failure the caller's vector keeps its
    // contents.
    if (SUCCEEDED(hr))
        out.assign(mem, mem + memSize);
    std::free(mem);
    return hr;
}
} // namespace jvxImage
