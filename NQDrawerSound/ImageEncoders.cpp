/*
 * Encodes a QImage into a byte array as JPEG, GIF, PNG or JPEG 2000. Each encoder empties the
 * array, refuses a null image, converts the pixels to a layout its library reads and lets the
 * library write through small callbacks into the array. JPEG and PNG errors jump back to a setjmp
 * point inside the encoder, whereas GIF and JPEG 2000 report them by return values. The array
 * counts as a complete file only when the result is true.
 */
#include "NQDrawerSound/ImageEncoders.h"

#include <gif_lib.h>
#include <openjpeg.h>
#include <png.h>

#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>

#include <QPainter>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

namespace studio {

namespace {

// RGB32 has no alpha, so transparent parts turn white and half-transparent ones are mixed with
// white.
QImage flattenedOnWhite(const QImage& image)
{
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, image);
    return flat;
}

// UserData is the array given to EGifOpen. The library takes a return value other than the length
// asked for as a write error.
int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

void pngWrite(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                          static_cast<qsizetype>(length));
}

// Nothing is buffered, but the function has to exist: for a null pointer libpng uses its own
// flush, which treats the io pointer as a FILE.
void pngFlush(png_structp) {}

// A seekable memory file: the JP2 writer goes back to fill in box lengths.
struct MemoryFile {
    // Borrowed from the caller; pos can lie before the end of the array after a seek back.
    QByteArray* data;
    qint64 pos = 0;
};

// Overwrites from pos and grows the array only when the data runs past its end. Four bytes written
// at 10 into 100 replace bytes 10 to 13 and leave the size at 100.
OPJ_SIZE_T opjWrite(void* buffer, OPJ_SIZE_T bytes, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    const qint64 end = f->pos + static_cast<qint64>(bytes);
    if (end > f->data->size())
        f->data->resize(end);
    // data() is fetched after the resize, which may have moved the bytes.
    std::memcpy(f->data->data() + f->pos, buffer, bytes);
    f->pos = end;
    return bytes;
}

// The position is relative here and absolute in opjSeek. Both lengthen the array when they go past
// its end, so pos never lies beyond it and the next write has no gap to bridge.
OPJ_OFF_T opjSkip(OPJ_OFF_T bytes, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    f->pos += bytes;
    if (f->pos > f->data->size())
        f->data->resize(f->pos);
    return bytes;
}

OPJ_BOOL opjSeek(OPJ_OFF_T to, void* user)
{
    auto* f = static_cast<MemoryFile*>(user);
    if (to < 0)
        return OPJ_FALSE;
    f->pos = to;
    if (f->pos > f->data->size())
        f->data->resize(f->pos);
    return OPJ_TRUE;
}

// libjpeg reports errors by calling error_exit, which must not return.
struct JpegError {
    // Has to stay the first member: libjpeg knows only the address of the manager, and
    // jpegErrorExit casts it back to the whole struct.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}

// The compressed data goes straight into a QByteArray, grown a block at a time.
struct JpegDestination {
    // First member for the same reason as in JpegError: self() casts the library's pointer back.
    jpeg_destination_mgr manager;
    QByteArray* out;
    static constexpr qsizetype kBlock = 1 << 16;

    static void init(j_compress_ptr cinfo) { grow(cinfo, 0); }

    // libjpeg calls this when the block is full and expects the whole block to be taken, whatever
    // free_in_buffer says. So the full array size counts as used: after the first block the array
    // grows from 65536 to 131072 bytes and writing goes on at 65536.
    static boolean empty(j_compress_ptr cinfo)
    {
        grow(cinfo, self(cinfo)->out->size());
        return TRUE;
    }

    // Cuts off the unused rest of the last block: 131072 bytes with 60000 free leave 71072.
    static void term(j_compress_ptr cinfo)
    {
        JpegDestination* d = self(cinfo);
        d->out->resize(d->out->size() - static_cast<qsizetype>(d->manager.free_in_buffer));
    }

    static JpegDestination* self(j_compress_ptr cinfo) { return reinterpret_cast<JpegDestination*>(cinfo->dest); }

    // Makes room for another block after the first `used` bytes.
    static void grow(j_compress_ptr cinfo, qsizetype used)
    {
        JpegDestination* d = self(cinfo);
        d->out->resize(used + kBlock);
        // Set after the resize, since growing can move the array and leave the old pointer
        // dangling.
        d->manager.next_output_byte = reinterpret_cast<JOCTET*>(d->out->data()) + used;
        d->manager.free_in_buffer = static_cast<size_t>(kBlock);
    }
};

} // namespace

// Converts and compresses the picture in bands of up to 16 rows, so there is never a second
// full-size copy of the flattened pixels. Quality is clamped to 0 to 100.
bool encodeJpeg(const QImage& image, int quality, bool progressive, QByteArray& out)
{
    out.clear();
    if (image.isNull())
        return false;
    // JPEG keeps no transparency: premultiplied pixels go onto white a band of
    // rows at a time (c + 255 - alpha, as painting them onto white gives).
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width(), h = src.height();
    constexpr int kBand = 16;
    // Made before setjmp, like src, so that an error jump does not skip its destructor.
    std::vector<quint32> band(static_cast<std::size_t>(w) * kBand);
    jpeg_compress_struct cinfo;
    JpegError error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    JpegDestination destination{{}, &out};
    destination.manager.init_destination = JpegDestination::init;
    destination.manager.empty_output_buffer = JpegDestination::empty;
    destination.manager.term_destination = JpegDestination::term;
    // Reached a second time, with a nonzero value, when jpegErrorExit jumps. It has to be set
    // before the first library call that can fail.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        out.clear();
        return false;
    }
    jpeg_create_compress(&cinfo);
    // Set after jpeg_create_compress, which clears the struct apart from the error manager.
    cinfo.dest = &destination.manager;
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 4;
    // 0xffRRGGBB words in native order, read as bytes.
    cinfo.in_color_space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    // Needs in_color_space, from which it picks the file's colour space. It also resets density,
    // quality and scans, so those settings have to follow it.
    jpeg_set_defaults(&cinfo);
    // The picture's resolution in the JFIF header, in dots per inch.
    cinfo.density_unit = 1;
    // 2835 dots per metre times 0.0254 is about 72. The clamp keeps the value within the header's
    // 16 bits and above zero.
    cinfo.X_density = static_cast<UINT16>(std::clamp(qRound(src.dotsPerMeterX() * 0.0254), 1, 65535));
    cinfo.Y_density = static_cast<UINT16>(std::clamp(qRound(src.dotsPerMeterY() * 0.0254), 1, 65535));
    jpeg_set_quality(&cinfo, std::clamp(quality, 0, 100), TRUE);
    // Progressive by spectral selection: the DC of all three components, then
    // each component's AC in one scan. Without the usual refinement scans it
    // encodes in half the time; the picture it decodes to is the same.
    static const jpeg_scan_info kScans[] = {
        {3, {0, 1, 2, 0}, 0, 0, 0, 0},
        {1, {0, 0, 0, 0}, 1, 63, 0, 0},
        {1, {2, 0, 0, 0}, 1, 63, 0, 0},
        {1, {1, 0, 0, 0}, 1, 63, 0, 0},
    };
    // Without a scan script the defaults give a sequential file. The count has to match the rows
    // of kScans.
    if (progressive) {
        cinfo.scan_info = kScans;
        cinfo.num_scans = 4;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // jpeg_write_scanlines advances next_scanline, which is what ends the loop. A picture of 50
    // rows goes out as 16, 16, 16 and 2.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[kBand];
        const int y0 = static_cast<int>(cinfo.next_scanline);
        const int n = std::min(kBand, h - y0);
        for (int r = 0; r < n; ++r) {
            const auto* in = reinterpret_cast<const quint32*>(src.constScanLine(y0 + r));
            quint32* row = band.data() + static_cast<std::size_t>(r) * w;
            // A premultiplied channel never exceeds alpha: no carry between bytes.
            for (int x = 0; x < w; ++x) {
                const quint32 p = in[x];
                // The factor 0x010101 adds 255 - alpha to the three colour bytes at once.
                // Half-transparent red 0x80640000 gets 127 added to each: red 100 becomes 227,
                // green and blue become 127. Alpha 255 adds nothing, alpha 0 gives white.
                row[x] = (p + (255u - (p >> 24)) * 0x010101u) | 0xff000000u;
            }
            rows[r] = reinterpret_cast<JSAMPROW>(row);
        }
        jpeg_write_scanlines(&cinfo, rows, static_cast<JDIMENSION>(n));
    }
    // Writes what is left and calls term, so the array has its final length only after this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Reduces the picture to a palette, writes that as the global colour table and then sends one row
// of indexes at a time. The first failing step clears ok and the remaining ones are skipped.
bool encodeGif(const QImage& image, QByteArray& out)
{
    out.clear();
    if (image.isNull())
        return false;
    // GIF holds 256 colours: a dithered palette copy of the picture on white.
    const QImage indexed = flattenedOnWhite(image).convertToFormat(QImage::Format_Indexed8, Qt::DiffuseDither);
    // Kept at 256 entries even for a smaller palette, since GifMakeMapObject accepts only powers
    // of two. Unused entries stay black.
    std::vector<GifColorType> colours(256);
    const QList<QRgb> table = indexed.colorTable();
    for (qsizetype i = 0; i < std::min<qsizetype>(256, table.size()); ++i)
        colours[static_cast<std::size_t>(i)] = {static_cast<GifByteType>(qRed(table[i])),
                                                static_cast<GifByteType>(qGreen(table[i])),
                                                static_cast<GifByteType>(qBlue(table[i]))};
    int error = 0;
    GifFileType* gif = EGifOpen(&out, gifWrite, &error);
    if (!gif)
        return false;
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    bool ok = map && EGifPutScreenDesc(gif, indexed.width(), indexed.height(), 8, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, indexed.width(), indexed.height(), false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(static_cast<std::size_t>(indexed.width()));
    for (int y = 0; ok && y < indexed.height(); ++y) {
        // EGifPutLine wants a writable row, so each one is copied. Only width bytes are taken,
        // because QImage pads its rows to four bytes.
        std::memcpy(line.data(), indexed.constScanLine(y), line.size());
        ok = EGifPutLine(gif, line.data(), indexed.width()) == GIF_OK;
    }
    // The screen descriptor keeps its own copy of the map, so this one is still ours to free.
    if (map)
        GifFreeMapObject(map);
    // Runs after a failure too, as it frees the GIF handle. It also writes the closing byte, so
    // its result counts.
    if (EGifCloseFile(gif, &error) != GIF_OK)
        ok = false;
    return ok;
}

bool encodePng(const QImage& image, bool interlaced, QByteArray& out)
{
    out.clear();
    if (image.isNull())
        return false;
    // PNG stores colours not multiplied by alpha, in the byte order R, G, B, A, which this format
    // has on every platform.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // With no error handlers given, libpng reports errors by jumping here. The same branch serves
    // a failed info struct, when only the write struct is there to free.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        out.clear();
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba.width()), static_cast<png_uint_32>(rgba.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows(static_cast<std::size_t>(rgba.height()));
    for (int y = 0; y < rgba.height(); ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(rgba.constScanLine(y));
    // Takes all the rows at once, because Adam7 interlacing goes over the picture in seven passes.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Splits the pixels into four planes, sets up the codec and writes a JP2 file through MemoryFile.
// The image, the codec and the stream are each released on success and on failure.
bool encodeJpeg2000(const QImage& image, float compressionFactor, bool progressive, QByteArray& out)
{
    out.clear();
    if (image.isNull())
        return false;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    opj_image_cmptparm_t parts[4];
    std::memset(parts, 0, sizeof parts);
    for (auto& p : parts) {
        // A step of 1 means full resolution for every plane, alpha included.
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(w);
        p.h = static_cast<OPJ_UINT32>(h);
        p.prec = 8;
        p.sgnd = 0;
    }
    opj_image_t* img = opj_image_create(4, parts, OPJ_CLRSPC_SRGB);
    if (!img)
        return false;
    img->x0 = img->y0 = 0;
    img->x1 = static_cast<OPJ_UINT32>(w);
    img->y1 = static_cast<OPJ_UINT32>(h);
    // Marks the fourth plane as opacity, so that readers do not take it for a colour.
    img->comps[3].alpha = 1;
    // Bytes come in as RGBA groups and go out as one array per channel: byte x * 4 + c of a row
    // lands in plane c at y * w + x.
    for (int y = 0; y < h; ++y) {
        const uchar* s = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c)
                img->comps[c].data[static_cast<std::size_t>(y) * w + x] = s[x * 4 + c];
    }
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params);
    // One quality layer, its size steered by the rate below, which is a compression ratio. A
    // factor of 0.5 gives 1 / (1 - 0.5) = 2, half the raw size; the lower bound of 0.01 stops the
    // ratio at 100.
    params.tcp_numlayers = 1;
    params.cp_disto_alloc = 1;
    // A factor of 1 (or more) is lossless; below it the file is that much smaller.
    params.tcp_rates[0] = compressionFactor >= 1.0f ? 0.0f : std::max(1.0f, 1.0f / std::max(0.01f, 1.0f - compressionFactor));
    // 0 picks the reversible wavelet, which lossless coding needs; 1 picks the irreversible one.
    params.irreversible = compressionFactor >= 1.0f ? 0 : 1;
    // RPCL puts the low resolutions first, so a reader can show a small picture early; LRCP goes
    // by quality layer first.
    params.prog_order = progressive ? OPJ_RPCL : OPJ_LRCP;
    // The colour transform works on the first three planes and leaves alpha alone.
    params.tcp_mct = 1;
    opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
    bool ok = codec && opj_setup_encoder(codec, &params, img);
    opj_stream_t* stream = ok ? opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE) : nullptr;
    // The stream only borrows this object, hence the null free function, so it has to outlive the
    // stream.
    MemoryFile file{&out};
    if (stream) {
        opj_stream_set_user_data(stream, &file, nullptr);
        opj_stream_set_write_function(stream, opjWrite);
        opj_stream_set_skip_function(stream, opjSkip);
        opj_stream_set_seek_function(stream, opjSeek);
        ok = opj_start_compress(codec, img, stream) && opj_encode(codec, stream) && opj_end_compress(codec, stream);
        opj_stream_destroy(stream);
    } else {
        ok = false;
    }
    if (codec)
        opj_destroy_codec(codec);
    opj_image_destroy(img);
    if (!ok)
        out.clear();
    return ok;
}

} // namespace studio
