/*
 * Turns a grabbed picture into a smaller, sharper and decorated one. A new input or a changed
 * setting leads to updateOutputImage(), which scales, then sharpens, stores the result in output_
 * and tells the observers. outputBitmapImageRep() draws shadow, backing, picture and border on the
 * first request and keeps the drawing in bitmap_ until the next rebuild clears it. The pixel loops
 * are split into bands of rows, so a band may write its own rows and nothing else. Asking for the
 * decorated picture also sets the global imageDestinationRectX.
 */
#include "NQDrawerSound/ImageReducer.h"

#include "NQDrawerSound/RowBands.h"

#include "studio/shell/NQAppController.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace studio {

// The ImageReducer constructor puts this square back, so a selection has to be set after the
// reducer has been made.
ReducerRect SelectSizeR{0, 0, 500, 500};
ReducerRect imageDestinationRectX{};

namespace {

// The sinc function windowed by a wider sinc. It falls below zero between 1 and 2, which keeps
// edges crisp: lanczos3(1.5) = 3 x (-1) x 1 / 22.2 = about -0.135.
double lanczos3(double x)
{
    x = std::fabs(x);
    // The formula is 0/0 at the centre; its limit there is 1.
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// The input pixels that make up one output position: w[k] is the weight of pixel first + k, so the
// run has no gaps.
struct Taps {
    int first = 0;
    std::vector<float> w;
};

// Weights of every output position along one axis.
std::vector<Taps> lanczosTaps(int in, int out, double scale)
{
    // Shrinking widens the kernel by the same factor, so that no input pixel is skipped and fine
    // patterns do not alias: scale 0.5 gives stretch 2 and a reach of 6 input pixels. Enlarging
    // keeps the plain reach of 3.
    const double stretch = std::max(1.0, 1.0 / scale);
    const double support = 3.0 * stretch;
    std::vector<Taps> taps(static_cast<std::size_t>(out));
    for (int o = 0; o < out; ++o) {
        // Pixel centres lie at half positions, hence the two halves. At scale 0.5 output 0 maps to
        // 0.5 / 0.5 - 0.5 = 0.5, midway between input pixels 0 and 1; without them the picture
        // would shift.
        const double centre = (o + 0.5) / scale - 0.5;
        // The run is cut at the picture's edges. For the centre 0.5 and a reach of 6 it would be
        // -5..6 and becomes 0..6.
        const int lo = std::max(0, static_cast<int>(std::floor(centre - support)) + 1);
        const int hi = std::min(in - 1, static_cast<int>(std::floor(centre + support)));
        Taps& t = taps[static_cast<std::size_t>(o)];
        t.first = lo;
        double sum = 0;
        for (int i = lo; i <= hi; ++i) {
            const double w = lanczos3((i - centre) / stretch);
            t.w.push_back(static_cast<float>(w));
            sum += w;
        }
        if (t.w.empty()) { // a position beyond the edge takes the edge pixel
            t.first = std::clamp(static_cast<int>(std::lround(centre)), 0, in - 1);
            t.w.push_back(1.0f);
            sum = 1.0;
        }
        // Dividing by the sum makes the weights add up to 1, so flat areas keep their brightness,
        // also at the edges where part of the kernel was cut off.
        for (float& w : t.w)
            w = static_cast<float>(w / sum);
    }
    return taps;
}

// The negative weights can carry a sum below 0 or above 255; without the clamp the cast would wrap
// it to a wrong brightness.
inline uchar clampByte(float v) { return static_cast<uchar>(std::clamp(std::lround(v), 0L, 255L)); }

// Gaussian weights of standard deviation sigma, normalised.
std::vector<float> gaussian(double sigma)
{
    // Beyond three deviations the curve is close to zero. Sigma 2.5 gives r = ceil(7.5) = 8 and 17
    // weights. Sigma must be above 0, as it is a divisor below.
    const int r = std::max(1, static_cast<int>(std::ceil(3.0 * sigma)));
    std::vector<float> k(static_cast<std::size_t>(2 * r + 1));
    double sum = 0;
    for (int i = -r; i <= r; ++i) {
        const double v = std::exp(-(i * i) / (2.0 * sigma * sigma));
        k[static_cast<std::size_t>(i + r)] = static_cast<float>(v);
        sum += v;
    }
    for (float& v : k)
        v = static_cast<float>(v / sum);
    return k;
}

// Three box passes along each axis over one byte channel (alpha of a
// premultiplied image): close to a gaussian of the given standard deviation.
void boxBlurChannel(QImage& img, int channel, double sigma)
{
    const int w = img.width(), h = img.height();
    // Three boxes of radius r have a combined variance of r x (r + 1). Sigma 4.5 gives r =
    // lround(3.915) = 4, variance 20 and so a deviation of about 4.47.
    const int r = std::max(1, static_cast<int>(std::lround(sigma * 0.87)));
    // The pass overwrites the pixels it averages, so it reads from this copy. One buffer as long
    // as the longer side serves rows and columns.
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    const auto pass = [&](uchar* base, int n, int step) {
        for (int i = 0; i < n; ++i)
            line[static_cast<std::size_t>(i)] = base[static_cast<std::ptrdiff_t>(i) * step];
        int acc = 0;
        // The window around pixel 0 hangs over the start; clamping the index repeats the edge
        // pixel there.
        for (int i = -r; i <= r; ++i)
            acc += line[static_cast<std::size_t>(std::clamp(i, 0, n - 1))];
        const int span = 2 * r + 1;
        for (int i = 0; i < n; ++i) {
            base[static_cast<std::ptrdiff_t>(i) * step] = static_cast<uchar>(acc / span);
            // The window moves on by one: the entering pixel is added and the leaving one taken
            // off, so the cost per pixel does not grow with r.
            acc += line[static_cast<std::size_t>(std::min(i + r + 1, n - 1))] -
                line[static_cast<std::size_t>(std::max(i - r, 0))];
        }
    };
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < h; ++y)
            pass(img.scanLine(y) + channel, w, 4);
        // A column is the same pass with a whole row of bytes as its step.
        for (int x = 0; x < w; ++x)
            pass(img.scanLine(0) + x * 4 + channel, h, static_cast<int>(img.bytesPerLine()));
    }
}

} // namespace

// The kernel splits into a row part and a column part, so the picture is resampled along x and
// then along y, which takes far fewer products than a two-dimensional sum.
QImage lanczosScaled(const QImage& image, double scale)
{
    // Written as a negation so that a NaN scale is turned away together with zero and negative
    // ones.
    if (image.isNull() || !(scale > 0))
        return image;
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width(), h = src.height();
    // Rounded down, so a size limit the scale was derived from is kept: 801 pixels at 0.5 give
    // 400. The floor of 1 keeps a very thin picture from vanishing.
    const int ow = std::max(1, static_cast<int>(std::floor(scale * w)));
    const int oh = std::max(1, static_cast<int>(std::floor(scale * h)));
    if (ow == w && oh == h)
        return src;
    // The weights depend on the position along one axis and not on the other, so one table per
    // axis serves the whole picture.
    const auto tx = lanczosTaps(w, ow, scale);
    const auto ty = lanczosTaps(h, oh, scale);
    // Horizontal pass into floats, then vertical into bytes.
    std::vector<float> mid(static_cast<std::size_t>(ow) * h * 4);
    // mid has the new width but still the old height. It stays in floats, since rounding or
    // clamping here would lose the overshoot that the second pass may cancel.
    forRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* s = src.constScanLine(y);
            float* m = mid.data() + static_cast<std::size_t>(y) * ow * 4;
            for (int x = 0; x < ow; ++x) {
                const Taps& t = tx[static_cast<std::size_t>(x)];
                float acc[4] = {0, 0, 0, 0};
                for (std::size_t k = 0; k < t.w.size(); ++k) {
                    const uchar* p = s + (t.first + static_cast<int>(k)) * 4;
                    for (int c = 0; c < 4; ++c)
                        acc[c] += t.w[k] * p[c];
                }
                for (int c = 0; c < 4; ++c)
                    m[x * 4 + c] = acc[c];
            }
        }
    });
    QImage out(ow, oh, QImage::Format_ARGB32_Premultiplied);
    // Rows are addressed from here: scanLine() would detach on every thread.
    uchar* const bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    // An output row reads several rows of mid, which other bands may have written, so the first
    // pass has to be complete by now.
    forRowBands(oh, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const Taps& t = ty[static_cast<std::size_t>(y)];
            uchar* d = bits + y * bpl;
            for (int x = 0; x < ow; ++x) {
                float acc[4] = {0, 0, 0, 0};
                for (std::size_t k = 0; k < t.w.size(); ++k) {
                    const float* p = mid.data() + (static_cast<std::size_t>(t.first + static_cast<int>(k)) * ow + x) * 4;
                    for (int c = 0; c < 4; ++c)
                        acc[c] += t.w[k] * p[c];
                }
                // Premultiplied: no colour above its alpha (byte 3 on this machine's order).
                const uchar a = clampByte(acc[3]);
                for (int c = 0; c < 3; ++c)
                    d[x * 4 + c] = std::min(clampByte(acc[c]), a);
                d[x * 4 + 3] = a;
            }
        }
    });
    return out;
}

// The blur is taken along x into tmp and along y one row at a time, and the difference from the
// source is added back. Alpha is copied unchanged.
QImage unsharpMasked(const QImage& image, double radius, double intensity)
{
    // A null picture or a radius that is not above 0 comes back as it was, in its own pixel
    // format.
    if (image.isNull() || !(radius > 0))
        return image;
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width(), h = src.height();
    const auto k = gaussian(radius);
    const int r = static_cast<int>(k.size() / 2);
    std::vector<float> tmp(static_cast<std::size_t>(w) * h * 4);
    forRowBands(h, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            const uchar* s = src.constScanLine(y);
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    float acc = 0;
                    // Positions outside the picture repeat the edge pixel, so borders are not
                    // darkened by missing neighbours.
                    for (int i = -r; i <= r; ++i)
                        acc += k[static_cast<std::size_t>(i + r)] * s[std::clamp(x + i, 0, w - 1) * 4 + c];
                    tmp[(static_cast<std::size_t>(y) * w + x) * 4 + c] = acc;
                }
        }
    });
    // The vertical pass and the mask row by row: no full-size blurred copy.
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    uchar* const bits = out.bits();
    const qsizetype bpl = out.bytesPerLine();
    forRowBands(h, [&](int y0, int y1) {
        // One scratch row per band: a row shared between bands would be overwritten while in use.
        std::vector<float> blur(static_cast<std::size_t>(w) * 4);
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    float acc = 0;
                    for (int i = -r; i <= r; ++i)
                        acc += k[static_cast<std::size_t>(i + r)] *
                            tmp[(static_cast<std::size_t>(std::clamp(y + i, 0, h - 1)) * w + x) * 4 + c];
                    blur[static_cast<std::size_t>(x) * 4 + c] = acc;
                }
            const uchar* s = src.constScanLine(y);
            uchar* d = bits + y * bpl;
            for (int x = 0; x < w; ++x) {
                const float* b = blur.data() + static_cast<std::size_t>(x) * 4;
                // The source's alpha is also the upper limit for the sharpened colours, as a
                // premultiplied pixel requires.
                const uchar a = s[x * 4 + 3];
                // With intensity 0.5, a value of 100 over a blurred 80 becomes 100 + 0.5 x 20 =
                // 110; over a blurred 120 it becomes 90.
                for (int c = 0; c < 3; ++c)
                    d[x * 4 + c] = std::min(clampByte(s[x * 4 + c] + static_cast<float>(intensity) * (s[x * 4 + c] - b[c])), a);
                d[x * 4 + 3] = a;
            }
        }
    });
    return out;
}

double roundedRectRadius(double width, double height, double radius)
{
    // A 100 x 40 rectangle asked for a radius of 30 gets 20, so opposite corners meet without
    // overlapping.
    return std::min(radius, std::min(width, height) / 2.0);
}

QPainterPath bezierPathWithRoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    // QRectF also counts a negative width or height as empty, so a rectangle inset by more than
    // its size ends here.
    if (rect.isEmpty())
        return path;
    if (!(radius > 0)) {
        path.addRect(rect);
        return path;
    }
    const double r = roundedRectRadius(rect.width(), rect.height(), radius);
    path.addRoundedRect(rect, r, r);
    return path;
}

// ---------------------------------------------------------------------------

ImageReducer::ImageReducer(QObject* parent)
    : QObject(parent)
{
    // The static's initialiser prints the line for the first reducer of the process and not for
    // later ones.
    static const bool once = [] {
        std::printf("initializeImageReducer\n");
        std::fflush(stdout);
        return true;
    }();
    (void)once;
    // Counted up once per reducer; closeXWindowB() takes it back once, guarded by closed_.
    ++showImageReducerWindow;
    SelectSizeR = {0, 0, 500, 500};
}

ImageReducer::~ImageReducer()
{
    std::printf("dealloc\n");
    std::fflush(stdout);
}

ImageReducer& ImageReducer::sharedImageReducer()
{
    // Made on first use and never deleted, so references to it stay valid until the process ends.
    static ImageReducer* shared = new ImageReducer;
    return *shared;
}

void ImageReducer::nibConnections(platform::appkit::NibConnections& c)
{
    c.outlet("windowGrab", windowB);
    c.action("closeXWindowB", [this](QObject*) { closeXWindowB(); });
}

void ImageReducer::addObserver(ImageReducerObserver* o)
{
    // A null pointer is ignored and a second registration adds nothing, so one change is not
    // reported twice to the same observer.
    if (o && std::find(observers_.begin(), observers_.end(), o) == observers_.end())
        observers_.push_back(o);
}

void ImageReducer::removeObserver(ImageReducerObserver* o)
{
    // The list holds plain pointers and owns nothing: an observer has to be taken out before it is
    // destroyed.
    observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void ImageReducer::announce(const char* key)
{
    // A null key is how a setter without a key of its own stays silent.
    if (!key)
        return;
    const auto list = observers_; // an observer may remove itself
    for (ImageReducerObserver* o : list)
        o->reducerDidChange(key);
}

void ImageReducer::setInputImage(const QImage& image)
{
    if (image.isNull()) {
        setInputBitmapImageRep(QImage());
        return;
    }
    QRect area(0, 0, image.width(), image.height());
    if (TimerStop.load() == 0 && TimerPause.load() == 0 && AutoSaveWindowImage.load() != 0) {
        // The selection has its origin at the bottom left; the image's rows run from the top.
        const ReducerRect s = SelectSizeR;
        // The flip from bottom-left to top-left origin: in a picture 1000 high, a selection with y
        // 100 and height 500 starts at row 1000 - 100 - 500 = 400.
        const QRect sel(static_cast<int>(std::lround(s.x)),
                        static_cast<int>(std::lround(image.height() - s.y - s.height)),
                        static_cast<int>(std::lround(s.width)), static_cast<int>(std::lround(s.height)));
        // A selection hanging over the edge is cut to the picture; one wholly outside leaves an
        // empty area, which is passed on as a null image.
        area = sel.intersected(area);
    }
    setInputBitmapImageRep(area.isEmpty() ? QImage() : image.copy(area).convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

void ImageReducer::setInputBitmapImageRep(const QImage& bitmap)
{
    // Clearing an already empty reducer rebuilds nothing and tells nobody.
    if (bitmap.isNull() && input_.isNull())
        return;
    input_ = bitmap;
    updateOutputImage();
}

// The new value is stored first, then the chain is rebuilt, which announces "outputCIImage", and
// the setting's own key goes out last. An observer called with that key therefore finds the new
// output in place.
#define REDUCER_SETTER(name, field, key)                                                                               \
    void ImageReducer::name(decltype(field) v)                                                                        \
    {                                                                                                                  \
        if (field == v)                                                                                                \
            return;                                                                                                    \
        field = v;                                                                                                     \
        updateOutputImage();                                                                                           \
        announce(key);                                                                                                 \
    }

// Settings with this key still reach the observers through the "outputCIImage" sent by
// updateOutputImage().
static constexpr const char* kNoKey = nullptr;
REDUCER_SETTER(setScalesImage, scalesImage_, kNoKey)
REDUCER_SETTER(setMaxPixelsWide, maxWide_, kNoKey)
REDUCER_SETTER(setMaxPixelsHigh, maxHigh_, kNoKey)
REDUCER_SETTER(setSharpensImage, sharpens_, kNoKey)
REDUCER_SETTER(setDrawBorder, drawBorder_, "drawBorder")
REDUCER_SETTER(setBorderCornerRadius, cornerRadius_, "borderCornerRadius")
REDUCER_SETTER(setBorderThickness, thickness_, kNoKey)
REDUCER_SETTER(setAddsShadow, addsShadow_, "addsShadow")
REDUCER_SETTER(setUnsharpRadius, unsharpRadius_, kNoKey)
REDUCER_SETTER(setUnsharpIntensity, unsharpIntensity_, kNoKey)
REDUCER_SETTER(setShadowBlurRadius, shadowBlur_, kNoKey)
#undef REDUCER_SETTER

void ImageReducer::setBorderColor(const QColor& c)
{
    if (borderColor_ == c)
        return;
    borderColor_ = c;
    // The colour does not enter output_, but the rebuild is what drops the cached bitmap_ and
    // makes observers fetch a new drawing.
    updateOutputImage();
}

void ImageReducer::updateOutputImage()
{
    ++rebuilds_;
    // Must go before the announcement below: an observer may ask for outputBitmapImageRep() at
    // once and would be handed the old drawing.
    bitmap_ = QImage();
    QImage out = input_;
    if (!out.isNull() && scalesImage_)
        out = lanczosScaled(out, scaleFactor());
    // Sharpening follows scaling, so its radius counts in pixels of the final size and resampling
    // does not soften its effect.
    if (!out.isNull() && sharpens_)
        out = unsharpMasked(out, unsharpRadius_, unsharpIntensity_);
    output_ = out;
    announce("outputCIImage");
}

// A picture of 1600 x 900 with limits 400 and 1000 gives min(0.25, 1.11) = 0.25, so 400 x 225. The
// result is capped at 1: small pictures are not enlarged.
double ImageReducer::scaleFactor() const
{
    if (input_.isNull() || !scalesImage_)
        return 1.0;
    const double s = std::min(double(maxWide_) / input_.width(), double(maxHigh_) / input_.height());
    return std::min(1.0, s);
}

int ImageReducer::outputPixelsWide() const
{
    // The shadow adds its offset and blur on one side: 400 wide becomes 400 + 6 + 9 = 415, and 225
    // high becomes 225 + 4 + 9 = 238.
    const double w = scaleFactor() * input_.width();
    return addsShadow_ ? static_cast<int>(std::ceil(w + std::fabs(shadowOffset().x()) + shadowBlur_))
                       : static_cast<int>(std::floor(w));
}

int ImageReducer::outputPixelsHigh() const
{
    const double h = scaleFactor() * input_.height();
    return addsShadow_ ? static_cast<int>(std::ceil(h + std::fabs(shadowOffset().y()) + shadowBlur_))
                       : static_cast<int>(std::floor(h));
}

QImage ImageReducer::outputCIImage() const { return output_; }

QImage ImageReducer::outputImage() const { return input_.isNull() ? QImage() : output_; }

QImage ImageReducer::outputBitmapImageRep() const
{
    const QImage image = outputImage();
    if (image.isNull())
        return {};
    // The global rectangle is set again along with the cached drawing, since another reducer may
    // have written it in between.
    if (!bitmap_.isNull()) {
        imageDestinationRectX = bitmapRect_;
        return bitmap_;
    }
    // For a 400 x 225 picture with shadow the canvas is 415 x 238 and the proposed frame {0, 13,
    // 430, 285}; the 13 is the margin below the picture.
    const int W = std::max(1, outputPixelsWide()), H = std::max(1, outputPixelsHigh());
    const int w = image.width(), h = image.height();
    QImage bitmap(W, H, QImage::Format_ARGB32_Premultiplied);
    // D: the picture in the top-left corner; margins right and below take the shadow.
    imageDestinationRectX = {0, static_cast<float>(H - h), static_cast<float>(w + 30), static_cast<float>(h + 60)};
    const QRectF D(0, 0, w, h);
    QPainterPath path;
    if (drawBorder_) {
        // A stroke lies half on each side of its path, so insetting by half the thickness puts the
        // border's outer edge on the picture's edge.
        const double half = thickness_ / 2.0;
        path = bezierPathWithRoundedRect(D.adjusted(half, half, -half, -half), cornerRadius_);
    } else if (addsShadow_) {
        // Without a border the plain outline still shapes the shadow. With neither, the path stays
        // empty and the picture is drawn unclipped.
        path.addRect(D);
    }
    const bool shadowed = addsShadow_ && !path.isEmpty();
    // The shadow: the shape in black at a third, blurred, moved right and
    // down. It is soft, so large pictures blur it at a quarter size; only the
    // part outside the shape shows.
    const int q = static_cast<long>(W) * H > 1000000 ? 4 : 1;
    QImage shadow;
    QPainterPath outside;
    if (shadowed) {
        // Rounded up so that the enlarged shadow covers the canvas: a width of 1201 at q = 4 gives
        // 301, drawn 1204 wide.
        shadow = QImage((W + q - 1) / q, (H + q - 1) / q, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        {
            QPainter s(&shadow);
            s.setRenderHint(QPainter::Antialiasing);
            s.scale(1.0 / q, 1.0 / q);
            // The offset counts upwards and the painter downwards, hence the minus: -4 moves the
            // shadow 4 down. Coming after the scale, it is given in full-size pixels.
            s.translate(shadowOffset().x(), -shadowOffset().y());
            s.fillPath(path, QColor(0, 0, 0, 85));
        }
        // Black has zero colour bytes when premultiplied, so blurring alpha alone is enough. The
        // deviation shrinks with the image: 9 / 2 / 4 = 1.125 at a quarter size.
        boxBlurChannel(shadow, 3, shadowBlur_ / 2.0 / q);
        outside.addRect(QRectF(0, 0, W, H));
        outside = outside.subtracted(path);
    }
    // Bands of rows are painted side by side, each moved up by its first row:
    // whole-pixel moves leave every pixel as one painter over the whole gives.
    uchar* const bits = bitmap.bits();
    const qsizetype bpl = bitmap.bytesPerLine();
    forRowBands(H, [&](int y0, int y1) {
        // Wraps the rows of the final bitmap without copying, so painting on the band fills that
        // bitmap directly.
        QImage band(bits + y0 * bpl, W, y1 - y0, bpl, QImage::Format_ARGB32_Premultiplied);
        band.fill(Qt::transparent);
        QPainter p(&band);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(0, -y0);
        if (shadowed) {
            p.save();
            p.setClipPath(outside);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, shadow.width() * q, shadow.height() * q), shadow);
            p.restore();
            // Without this backing the shape would be see-through wherever the picture is.
            p.fillPath(path, Qt::white);
        }
        p.save();
        // The clip rounds the picture's corners. It runs along the middle of the border, which is
        // stroked afterwards and hides the cut.
        if (!path.isEmpty())
            p.setClipPath(path);
        p.drawImage(D.topLeft(), image);
        p.restore();
        if (drawBorder_ && !path.isEmpty()) {
            QPen pen(borderColor_, thickness_);
            pen.setJoinStyle(Qt::MiterJoin);
            p.strokePath(path, pen);
        }
    });
    bitmap_ = bitmap;
    bitmapRect_ = imageDestinationRectX;
    return bitmap;
}

void ImageReducer::closeXWindowB()
{
    // Both closeXWindowB() and windowWillClose() lead here; the flag lets one of them count and
    // close.
    if (closed_)
        return;
    closed_ = true;
    std::printf("closeXWindowB\n");
    std::fflush(stdout);
    showImageReducerWindow = std::max(0, showImageReducerWindow.load() - 1);
    closeTheWindow(windowB);
}

void ImageReducer::closeTheWindow(QWidget* w)
{
    if (w && w->isVisible())
        w->close();
}

void ImageReducer::windowWillClose()
{
    closeXWindowB();
    std::printf("windowWillClose\n");
    std::fflush(stdout);
}

} // namespace studio
