/*
 * Plays one media file through a GStreamer playbin and offers its time, frames and controls to the
 * Qt side. open() builds the pipeline, installs callbacks for frames and bus messages, then blocks
 * until it is paused and ready; from there the transport calls either change the pipeline's state
 * or go through seekTo(), which applies the selection. Frames and messages arrive on GStreamer's
 * threads: they store what they carry in Impl, under a mutex or in an atomic, and queue a call to
 * the player's own thread. close() stops those threads before it clears the shared state. Frame
 * counting and codec descriptions use separate, temporary GStreamer objects and leave the playing
 * pipeline untouched.
 */
#include "platform/media/MediaPlayer.h"

#include "platform/media/DecodeStartGuard.h"
#include "platform/foundation/RegularFile.h"

#include <unistd.h>

#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::media {

namespace {

// An AudioOutput value, or -1 while neither setAudioOutput() nor the environment has decided it.
std::atomic<int> g_output{-1};

// The longest wait for a state change, both in open() and in waitForState().
constexpr GstClockTime kWait = 10 * GST_SECOND;

// Negative times become 0 first, since GstClockTime is unsigned and would turn them into huge
// values. 1500 ms gives 1,500,000,000 ns.
GstClockTime nanos(long ms) { return static_cast<GstClockTime>(ms < 0 ? 0 : ms) * GST_MSECOND; }

} // namespace

void setAudioOutput(AudioOutput out) { g_output = static_cast<int>(out); }

AudioOutput audioOutput()
{
    // The environment is looked up while the value is still -1; an unset or unrecognised variable
    // gives Default.
    int v = g_output.load();
    if (v < 0) {
        v = static_cast<int>(AudioOutput::Default);
        if (const char* e = std::getenv("VELM4_AUDIO_OUTPUT")) {
            if (std::strcmp(e, "silent") == 0)
                v = static_cast<int>(AudioOutput::Silent);
            else if (std::strcmp(e, "fake") == 0)
                v = static_cast<int>(AudioOutput::Fake);
        }
        int expected = -1;
        // Stores the environment's choice only if the value is still -1. If setAudioOutput() ran
        // on another thread meanwhile, the exchange fails and the load below returns that explicit
        // choice instead.
        g_output.compare_exchange_strong(expected, v);
        v = g_output.load();
    }
    return static_cast<AudioOutput>(v);
}

bool initializeMedia()
{
    // A function-local static runs its initialiser once, even with several threads calling, and
    // later calls return the remembered result. A failed start is therefore not tried again.
    static const bool ok = [] {
        GError* err = nullptr;
        const bool r = gst_init_check(nullptr, nullptr, &err);
        if (err)
            g_error_free(err);
        return r;
    }();
    return ok;
}

// Streaming threads hold a plain pointer to this object through the appsink callbacks and the bus
// handler, so it has to outlive the pipeline. The destructor ensures that by calling close()
// before `d` is destroyed.
struct MediaPlayer::Impl {
    GstElement* playbin = nullptr;
    // Borrowed: the playbin owns the sink, so close() clears the pointer without an unref.
    GstElement* videoSink = nullptr;
    mutable std::mutex frameMutex;
    QImage frame;          // guarded by frameMutex
    double fps = 0;        // guarded by frameMutex
    long duration = 0;     // ms, read once the file is ready
    std::atomic<bool> failed{false}; // an error came from the streaming threads
    std::mutex errorMutex;
    std::string firstError; // the first error's text, for the refusal (errorMutex)
    // Makes currentTime() report the duration, whatever position the pipeline gives; an accepted
    // seek clears it.
    bool atEnd = false;
    int streams = 0;
    std::vector<std::string> mediaTypes;
    QPointer<MediaPlayer> owner;
};

namespace {

// Copies a BGRx sample into a QImage (RGB32 has that byte order here).
QImage imageOfSample(GstSample* sample, double* fps)
{
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo info;
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps))
        return {};
    // A denominator of 0 would divide by zero; the caller's value then stays as it was. 30000/1001
    // gives about 29.97.
    if (fps && GST_VIDEO_INFO_FPS_D(&info) > 0)
        *fps = double(GST_VIDEO_INFO_FPS_N(&info)) / GST_VIDEO_INFO_FPS_D(&info);
    GstVideoFrame vf;
    if (!gst_video_frame_map(&vf, &info, buffer, GST_MAP_READ))
        return {};
    const int w = GST_VIDEO_FRAME_WIDTH(&vf), h = GST_VIDEO_FRAME_HEIGHT(&vf);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&vf, 0);
    QImage img(w, h, QImage::Format_RGB32);
    const auto* src = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&vf, 0));
    // Rows are copied one by one because the buffer's stride may be wider than the picture: 4
    // bytes per pixel are taken and any padding at the row's end is skipped.
    for (int y = 0; y < h; ++y)
        std::memcpy(img.scanLine(y), src + std::size_t(y) * stride, std::size_t(w) * 4);
    gst_video_frame_unmap(&vf);
    return img;
}

// Runs on a streaming thread. The frame is converted before the lock is taken, so currentFrame()
// and its like wait only for the short assignment.
GstFlowReturn takeSample(GstAppSink* sink, MediaPlayer::Impl* d, bool preroll)
{
    GstSample* sample = preroll ? gst_app_sink_pull_preroll(sink) : gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    double fps = 0;
    QImage img = imageOfSample(sample, &fps);
    gst_sample_unref(sample);
    {
        std::lock_guard lock(d->frameMutex);
        d->frame = img;
        // A stream without a stated rate keeps the last known one.
        if (fps > 0)
            d->fps = fps;
    }
    // The owner is alive while its pipeline runs (it stops the pipeline
    // before it goes), and the queued call is dropped if it went meanwhile.
    if (MediaPlayer* p = d->owner.data())
        QMetaObject::invokeMethod(
            p,
            [p, img] {
                if (p->frameChanged)
                    p->frameChanged(img);
            },
            Qt::QueuedConnection);
    return GST_FLOW_OK;
}

GstFlowReturn onPreroll(GstAppSink* sink, gpointer data)
{
    return takeSample(sink, static_cast<MediaPlayer::Impl*>(data), true);
}

GstFlowReturn onSample(GstAppSink* sink, gpointer data)
{
    return takeSample(sink, static_cast<MediaPlayer::Impl*>(data), false);
}

GstElement* makeAudioSink()
{
    GstElement* sink = nullptr;
    // Silent and Fake both skip the real device. The same fakesink also steps in when
    // autoaudiosink cannot be created.
    if (audioOutput() == AudioOutput::Default)
        sink = gst_element_factory_make("autoaudiosink", nullptr);
    if (!sink) {
        sink = gst_element_factory_make("fakesink", nullptr);
        // With sync on, the fakesink takes buffers at their clock times, so a file with sound and
        // no picture still plays at real speed.
        if (sink)
            g_object_set(sink, "sync", TRUE, nullptr);
    }
    return sink;
}

} // namespace

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Impl>())
{
    d->owner = this;
}

MediaPlayer::~MediaPlayer() { close(); }

bool MediaPlayer::isOpen() const { return d->playbin != nullptr; }

void MediaPlayer::close()
{
    // Without a pipeline there is nothing to reset, so repeated calls do no harm. Volume, looping,
    // selection and lastError_ are kept for the next file.
    if (!d->playbin)
        return;
    // Stopping joins the streaming threads, so no callback runs afterwards.
    gst_element_set_state(d->playbin, GST_STATE_NULL);
    if (GstBus* bus = gst_element_get_bus(d->playbin)) {
        // The handler was given the Impl pointer, so it is detached before the player lets go of
        // its pipeline.
        gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
        gst_object_unref(bus);
    }
    gst_object_unref(d->playbin);
    d->playbin = nullptr;
    d->videoSink = nullptr;
    d->duration = 0;
    d->atEnd = false;
    d->streams = 0;
    d->mediaTypes.clear();
    {
        std::lock_guard lock(d->frameMutex);
        d->frame = QImage();
        d->fps = 0;
    }
    path_.clear();
    playing_ = false;
    ended_ = false;
}


bool MediaPlayer::open(const std::string& path)
{
    // The old file is gone from here on, even if the new one is then refused. Each early return
    // below leaves the player empty with lastError_ set.
    close();
    lastError_.clear();
    if (path.empty()) {
        lastError_ = "No file was given.";
        return false;
    }
    if (!initializeMedia()) {
        lastError_ = "The media framework could not start.";
        return false;
    }
    const QFileInfo fi(QString::fromStdString(path));
    // Regular files only: a pipe or device would hold the pipeline's start.
    const int fd = foundation::openRegularFile(path, &lastError_);
    if (fd < 0)
        return false;
    ::close(fd);
    gchar* uri = gst_filename_to_uri(fi.absoluteFilePath().toUtf8().constData(), nullptr);
    if (!uri) {
        lastError_ = "The path is no file name.";
        return false;
    }
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GstElement* video = gst_element_factory_make("appsink", nullptr);
    GstElement* audio = makeAudioSink();
    if (!playbin || !video || !audio) {
        g_free(uri);
        // New elements carry a floating reference; ref_sink turns it into a real one, so the unref
        // that follows frees the element.
        for (GstElement* e : {playbin, video, audio})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        lastError_ = "The media framework lacks its player or sinks.";
        return false;
    }
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx");
    // The caps make playbin convert to the one layout imageOfSample() copies. Sync delivers frames
    // at their presentation time, and the limit of 2 bounds how many wait in the sink.
    g_object_set(video, "caps", caps, "sync", TRUE, "max-buffers", 2u, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks cb{};
    cb.new_preroll = onPreroll;
    cb.new_sample = onSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(video), &cb, d.get(), nullptr);
    // Has to be connected before the state change below, because playbin creates its decoding
    // elements during that change.
    guardDecodeStart(playbin);
    // Playbin takes over the floating references of both sinks, so neither is released separately
    // after this.
    g_object_set(playbin, "uri", uri, "video-sink", video, "audio-sink", audio, nullptr);
    g_free(uri);
    d->playbin = playbin;
    d->videoSink = video;
    GstBus* bus = gst_element_get_bus(playbin);
    // The sync handler runs on whichever thread posts the message, so it does no player work
    // itself and queues it instead. It drops each message after looking at it, so none pile up on
    // a bus that is not read elsewhere.
    gst_bus_set_sync_handler(
        bus,
        [](GstBus*, GstMessage* m, gpointer data) -> GstBusSyncReply {
            auto* impl = static_cast<Impl*>(data);
            MediaPlayer* p = impl->owner.data();
            if (!p)
                return GST_BUS_DROP;
            if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS) {
                QMetaObject::invokeMethod(p, [p] { p->handleEndOfStream(); }, Qt::QueuedConnection);
            } else if (GST_MESSAGE_TYPE(m) == GST_MESSAGE_ERROR) {
                GError* err = nullptr;
                gst_message_parse_error(m, &err, nullptr);
                const std::string text = err && err->message ? err->message : "playback error";
                if (err)
                    g_error_free(err);
                {
                    std::lock_guard<std::mutex> lock(impl->errorMutex);
                    // One failure often brings a chain of follow-up errors; the first is usually
                    // closest to the cause, so later ones do not replace it.
                    if (impl->firstError.empty())
                        impl->firstError = text;
                }
                // Set after the text is stored, so that open(), on seeing the flag, finds the
                // reason in firstError.
                impl->failed = true;
                QMetaObject::invokeMethod(
                    p,
                    [p, text] {
                        if (p->errorOccurred)
                            p->errorOccurred(text);
                    },
                    Qt::QueuedConnection);
            }
            return GST_BUS_DROP;
        },
        d.get(), nullptr);
    gst_object_unref(bus);

    d->failed = false;
    // Pausing makes the sinks preroll: the file is opened, decoded up to the first data and held
    // there, which also delivers the first picture through onPreroll().
    gst_element_set_state(playbin, GST_STATE_PAUSED);
    // Ready when paused; an error ends the wait at once.
    GstState state = GST_STATE_NULL;
    GstStateChangeReturn r = GST_STATE_CHANGE_ASYNC;
    // Waits in slices of 50 ms, at most 200 of them (10 s), so a failure flagged by the bus
    // handler is noticed within about one slice.
    for (GstClockTime waited = 0; waited < kWait && !d->failed; waited += 50 * GST_MSECOND) {
        r = gst_element_get_state(playbin, &state, nullptr, 50 * GST_MSECOND);
        if (r != GST_STATE_CHANGE_ASYNC)
            break;
    }
    // ASYNC here means the wait ran out. The state is checked as well, because success alone does
    // not say that PAUSED was reached.
    if (d->failed || r != GST_STATE_CHANGE_SUCCESS || state != GST_STATE_PAUSED) {
        {
            std::lock_guard<std::mutex> lock(d->errorMutex);
            lastError_ = !d->firstError.empty() ? d->firstError
                         : r == GST_STATE_CHANGE_ASYNC ? "It did not get ready to play in time."
                                                       : "It holds nothing that plays.";
            d->firstError.clear();
        }
        close();
        return false;
    }
    gint64 dur = 0;
    // A stream of unknown length keeps duration 0, which the code below treats as no upper limit.
    if (gst_element_query_duration(playbin, GST_FORMAT_TIME, &dur) && dur > 0)
        d->duration = static_cast<long>(dur / GST_MSECOND);
    gint nv = 0, na = 0, nt = 0;
    g_object_get(playbin, "n-video", &nv, "n-audio", &na, "n-text", &nt, nullptr);
    d->streams = nv + na + nt;
    path_ = path;
    // Applies a volume set before the file was opened. 256 maps to 1.0 and 128 to 0.5.
    g_object_set(playbin, "volume", volume_ / 256.0, nullptr);
    rate_ = 1.0f;
    return true;
}

long MediaPlayer::duration() const { return d->duration; }

long MediaPlayer::currentTime() const
{
    if (!d->playbin)
        return 0;
    // Answered without asking the pipeline, whose last position may fall a little short of the
    // duration.
    if (d->atEnd)
        return d->duration;
    gint64 pos = 0;
    if (!gst_element_query_position(d->playbin, GST_FORMAT_TIME, &pos) || pos < 0)
        return 0;
    const long ms = static_cast<long>(pos / GST_MSECOND);
    // A position slightly past the end is reported as the duration, unless the duration is unknown
    // (0).
    return ms > d->duration && d->duration > 0 ? d->duration : ms;
}

// Blocks the caller until a pending state change or flushing seek has settled, or for 10 s at
// most. The outcome is not reported.
void MediaPlayer::waitForState()
{
    if (d->playbin)
        gst_element_get_state(d->playbin, nullptr, nullptr, kWait);
}

// The common path for seeks. Accurate seeks land on the requested time, while the others may land
// on a nearby key frame, which is quicker.
void MediaPlayer::seekTo(long ms, float rate, bool accurate)
{
    if (!d->playbin)
        return;
    const auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH |
                                                 (accurate ? GST_SEEK_FLAG_ACCURATE : GST_SEEK_FLAG_KEY_UNIT));
    // The selection counts only when it is switched on and not empty.
    const bool bounded = selectionOnly_ && selLength_ > 0;
    const long lo = bounded ? selStart_ : 0;
    const long hi = bounded ? selStart_ + selLength_ : d->duration;
    if (ms < lo)
        ms = lo;
    // With a selection from 2000 lasting 3000, lo is 2000 and hi 5000, so a request for 7000 goes
    // to 5000 and one for 500 to 2000. When hi is 0 the length is unknown and the request passes
    // unclamped.
    if (hi > 0 && ms > hi)
        ms = hi;
    gboolean ok;
    // For a selection the seek also carries a stop position, so the pipeline itself reports end of
    // stream there and handleEndOfStream() needs no timer.
    if (rate >= 0)
        ok = gst_element_seek(d->playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, nanos(ms),
                              bounded ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                              bounded ? nanos(hi) : GST_CLOCK_TIME_NONE);
    else
        ok = gst_element_seek(d->playbin, rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, nanos(lo),
                              GST_SEEK_TYPE_SET, nanos(ms));
    // A refused seek leaves the position alone, so the end marks stay too.
    if (ok) {
        d->atEnd = false;
        ended_ = false;
    }
    waitForState();
}

void MediaPlayer::setCurrentTime(long ms)
{
    seekTo(ms, rate_, true);
    // At the duration the movie is at its end (the last frame stays shown).
    if (d->playbin && d->duration > 0 && ms >= d->duration && rate_ >= 0)
        d->atEnd = true;
}

void MediaPlayer::goToBeginning()
{
    const bool bounded = selectionOnly_ && selLength_ > 0;
    seekTo(bounded ? selStart_ : 0, rate_ < 0 ? 1.0f : rate_, true);
    if (rate_ < 0)
        rate_ = 1.0f;
}

void MediaPlayer::goToEnd()
{
    // Goes through setCurrentTime() so that the end mark is set as well.
    if (d->playbin)
        setCurrentTime(d->duration);
}

bool MediaPlayer::isDone() const
{
    if (!d->playbin)
        return false;
    // The marks come first: after an end of stream the reported position may lie just short of the
    // end.
    if (d->atEnd || ended_)
        return true;
    const bool bounded = selectionOnly_ && selLength_ > 0;
    const long end = bounded ? selStart_ + selLength_ : d->duration;
    // With an unknown length (end 0) the position alone does not count as done; the marks above
    // decide.
    return rate_ >= 0 ? (end > 0 && currentTime() >= end) : currentTime() <= (bounded ? selStart_ : 0);
}

void MediaPlayer::start()
{
    if (!d->playbin)
        return;
    // Recorded even while held, so setRate() can begin playback once a positive rate arrives.
    playing_ = true;
    if (!held_)
        gst_element_set_state(d->playbin, GST_STATE_PLAYING);
}

void MediaPlayer::stop()
{
    if (!d->playbin)
        return;
    playing_ = false;
    gst_element_set_state(d->playbin, GST_STATE_PAUSED);
    // Waiting lets the pause settle, so a position read or step that follows does not meet a
    // pipeline still changing state.
    waitForState();
}

void MediaPlayer::setRate(float rate)
{
    // The last test is true only for NaN, which is unequal to itself.
    if (rate == 0.0f || rate == rate_ || rate != rate)
        return;
    if (rate < 0.0f) {
        if (rate_ == 0.0f)
            return; // held already
        // playing_ is left as it was: a movie held while playing still counts as playing and goes
        // on when the hold is lifted.
        rate_ = 0.0f;
        held_ = true;
        if (d->playbin) {
            gst_element_set_state(d->playbin, GST_STATE_PAUSED);
            waitForState();
        }
        return;
    }
    rate_ = rate;
    const bool wasHeld = held_;
    held_ = false;
    if (!d->playbin)
        return;
    // Seeks to where the movie already is, because a new rate takes effect through a seek.
    seekTo(currentTime(), rate, true);
    // Needed only after a hold, which paused the pipeline; otherwise its state already matches
    // playing_.
    if (wasHeld && playing_)
        gst_element_set_state(d->playbin, GST_STATE_PLAYING);
}

void MediaPlayer::setVolume(int volume88)
{
    // Negative values mean silence. Values above 256 are passed on as amplification, so 512 gives
    // 2.0.
    volume_ = volume88 < 0 ? 0 : volume88;
    if (d->playbin)
        g_object_set(d->playbin, "volume", volume_ / 256.0, nullptr);
}

void MediaPlayer::setLooping(bool loop) { looping_ = loop; }

void MediaPlayer::setPlaysSelectionOnly(bool only)
{
    if (only == selectionOnly_)
        return;
    selectionOnly_ = only;
    // The stop position belongs to the seek already in force, so switching the limit on or off
    // needs a new one. It also moves a position outside the selection to its nearest edge.
    if (d->playbin && selLength_ > 0)
        seekTo(currentTime(), rate_, true);
}

void MediaPlayer::setSelection(long start, long length)
{
    // Negative values become 0, and a length of 0 lifts the limit. The selection is kept even
    // while no file is open.
    selStart_ = start < 0 ? 0 : start;
    selLength_ = length < 0 ? 0 : length;
    if (d->playbin && selectionOnly_)
        seekTo(currentTime(), rate_, true);
}

// Queued by the bus handler, so it may run after close(); the check below covers that.
void MediaPlayer::handleEndOfStream()
{
    if (!d->playbin)
        return;
    // Looping leaves the pipeline in PLAYING and lets the flushing seek restart the flow. The seek
    // goes by key frame to keep the gap short.
    if (looping_ && playing_) {
        const bool bounded = selectionOnly_ && selLength_ > 0;
        seekTo(rate_ >= 0 ? (bounded ? selStart_ : 0) : (bounded ? selStart_ + selLength_ : d->duration), rate_,
               false);
        return;
    }
    ended_ = true;
    d->atEnd = rate_ >= 0;
    // The state is settled before the callback runs, so a completion that asks isPlaying() gets
    // false and may call start() itself.
    playing_ = false;
    gst_element_set_state(d->playbin, GST_STATE_PAUSED);
    if (completion)
        completion();
}

long MediaPlayer::frameDuration() const
{
    std::lock_guard lock(d->frameMutex);
    // Rounded to the nearest millisecond: 24 fps gives 41.67 and so 42. An unknown rate gives 100.
    return d->fps > 0 ? static_cast<long>(1000.0 / d->fps + 0.5) : 100;
}

bool MediaPlayer::hasVideo() const
{
    if (!d->playbin)
        return false;
    gint nv = 0;
    g_object_get(d->playbin, "n-video", &nv, nullptr);
    return nv > 0;
}

QSize MediaPlayer::naturalSize() const
{
    std::lock_guard lock(d->frameMutex);
    // Empty until a first frame has been stored, so sound files have no size.
    return d->frame.size();
}

QImage MediaPlayer::currentFrame() const
{
    std::lock_guard lock(d->frameMutex);
    // QImage shares its pixels between copies, so the lock is held briefly; takeSample() replaces
    // the image rather than drawing into it.
    return d->frame;
}

void MediaPlayer::stepForward()
{
    if (!d->playbin)
        return;
    if (playing_)
        stop();
    if (!hasVideo()) {
        seekTo(currentTime() + 100, rate_ < 0 ? 1.0f : rate_, true);
        return;
    }
    // A flushing step by one buffer at normal speed. The paused sink prerolls the next picture,
    // which arrives through onPreroll(), and the wait lasts until that has settled.
    gst_element_send_event(d->playbin, gst_event_new_step(GST_FORMAT_BUFFERS, 1, 1.0, TRUE, FALSE));
    waitForState();
    // Otherwise currentTime() would go on reporting the duration.
    d->atEnd = false;
}

void MediaPlayer::stepBackward()
{
    if (!d->playbin)
        return;
    if (playing_)
        stop();
    const long step = hasVideo() ? frameDuration() : 100;
    // seekTo() clamps the result, so stepping back near the beginning stops at 0 or at the
    // selection's start. At 24 fps a step from 1000 goes to 958.
    seekTo(currentTime() - step, rate_ < 0 ? 1.0f : rate_, true);
}

long MediaPlayer::countVideoFrames() const { return countVideoFramesIn(path_); }

// Runs a pipeline of its own and blocks until the file is decoded, fails or 30 s have passed.
long MediaPlayer::countVideoFramesIn(const std::string& path)
{
    if (path.empty() || !initializeMedia())
        return 0;
    gchar* uri = gst_filename_to_uri(QFileInfo(QString::fromStdString(path)).absoluteFilePath().toUtf8().constData(),
                                     nullptr);
    if (!uri)
        return 0;
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("uridecodebin", nullptr);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!pipeline || !src || !sink) {
        g_free(uri);
        for (GstElement* e : {pipeline, src, sink})
            if (e)
                gst_object_unref(gst_object_ref_sink(e));
        return 0;
    }
    GstCaps* caps = gst_caps_from_string("video/x-raw");
    g_object_set(src, "uri", uri, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_free(uri);
    // Without sync the buffers run through as fast as they decode; the handoff signal is off by
    // default and has to be enabled for counting.
    g_object_set(sink, "sync", FALSE, "signal-handoffs", TRUE, nullptr);
    gst_bin_add_many(GST_BIN(pipeline), src, sink, nullptr);
    std::atomic<long> count{0};
    // The signal fires on a streaming thread, hence the atomic. The counter is a local variable,
    // so the pipeline has to be stopped before this function returns.
    g_signal_connect(sink, "handoff",
                     G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer c) {
                         ++*static_cast<std::atomic<long>*>(c);
                     }),
                     &count);
    // Only the decoded video pad is linked; other streams stay unlinked.
    g_signal_connect(src, "pad-added", G_CALLBACK(+[](GstElement*, GstPad* pad, gpointer s) {
                         // The pad may have no fixed caps yet; the query then tells what it could
                         // carry.
                         GstCaps* c = gst_pad_get_current_caps(pad);
                         if (!c)
                             c = gst_pad_query_caps(pad, nullptr);
                         const bool video = c && gst_caps_get_size(c) > 0 &&
                             g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(c, 0)), "video/");
                         if (c)
                             gst_caps_unref(c);
                         GstPad* sinkPad = gst_element_get_static_pad(static_cast<GstElement*>(s), "sink");
                         // The sink has a single input, so the first video stream is counted and
                         // further ones are left out.
                         if (video && !gst_pad_is_linked(sinkPad))
                             gst_pad_link(pad, sinkPad);
                         gst_object_unref(sinkPad);
                     }),
                     sink);
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    // A null message means the time ran out. As with an error, the partial count is discarded and
    // 0 returned.
    const bool finished = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return finished ? count.load() : 0;
}

namespace {

// Flattens nested containers by recursion: a container adds no entry itself, so a file with one
// picture and one sound stream yields two names.
void collectStreams(GstDiscovererStreamInfo* info, std::vector<std::string>& out)
{
    if (!info)
        return;
    if (GST_IS_DISCOVERER_CONTAINER_INFO(info)) {
        GList* streams = gst_discoverer_container_info_get_streams(GST_DISCOVERER_CONTAINER_INFO(info));
        for (GList* l = streams; l; l = l->next)
            collectStreams(static_cast<GstDiscovererStreamInfo*>(l->data), out);
        gst_discoverer_stream_info_list_free(streams);
        return;
    }
    GstCaps* caps = gst_discoverer_stream_info_get_caps(info);
    // Stays when a stream has no caps or no description, so the list still has an entry for it.
    std::string name = "unknown";
    if (caps) {
        if (gchar* desc = gst_pb_utils_get_codec_description(caps)) {
            name = desc;
            g_free(desc);
        }
        gst_caps_unref(caps);
    }
    out.push_back(name);
}

} // namespace

// The first call may block for up to 10 s while the file is examined. The answer is kept in Impl
// until close(); an empty one is not remembered, so the next call tries again.
std::vector<std::string> MediaPlayer::trackMediaTypes() const
{
    if (path_.empty())
        return {};
    if (!d->mediaTypes.empty())
        return d->mediaTypes;
    GstDiscoverer* disc = gst_discoverer_new(10 * GST_SECOND, nullptr);
    if (!disc)
        return {};
    gchar* uri = gst_filename_to_uri(QFileInfo(QString::fromStdString(path_)).absoluteFilePath().toUtf8().constData(),
                                     nullptr);
    std::vector<std::string> out;
    if (uri) {
        if (GstDiscovererInfo* info = gst_discoverer_discover_uri(disc, uri, nullptr)) {
            GstDiscovererStreamInfo* top = gst_discoverer_info_get_stream_info(info);
            collectStreams(top, out);
            if (top)
                gst_discoverer_stream_info_unref(top);
            gst_discoverer_info_unref(info);
        }
        g_free(uri);
    }
    g_object_unref(disc);
    d->mediaTypes = out;
    return out;
}

// Counted once in open(): video, audio and text streams together.
int MediaPlayer::trackCount() const { return d->streams; }

} // namespace platform::media
