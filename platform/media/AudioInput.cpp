/*
 * Captures sound as mono 32-bit floats through a GStreamer pipeline and keeps the newest samples
 * for callers to copy out. start() builds the pipeline from text; its appsink calls
 * onInputSample() on a streaming thread, which pushes into a ring that latest() and received()
 * read under the same mutex. Errors and the end of the stream wait on the pipeline's bus until
 * poll() or waitForEnd() hands them to take(), so a running input must be polled for either to
 * show.
 */
#include "platform/media/AudioInput.h"

#include "platform/media/MediaPlayer.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform::media {

namespace {

constexpr std::size_t kRing = 1 << 16; // about 1.5 s at 44.1 kHz

// autoaudiosrc falls back to a fake source when the machine has no capture
// device: that is no input either.
bool usesFakeSource(GstElement* pipeline)
{
    bool fake = false;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* e = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* f = gst_element_get_factory(e);
        if (f && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)), "fakesrc") == 0)
            fake = true;
        // Drops the reference the iterator put in the value, which must be empty before the next
        // step fills it.
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return fake;
}

} // namespace

// The mutex guards ring, head and count, which the streaming thread shares with callers. The
// appsink holds this object's bare address, so the pipeline must be stopped before it is
// destroyed.
struct AudioInput::Impl {
    GstElement* pipeline = nullptr;
    GstBus* bus = nullptr;
    mutable std::mutex mutex;
    std::vector<float> ring = std::vector<float>(kRing, 0.0f);
    std::size_t head = 0; // next write
    // Samples pushed in total, not capped at kRing; start() and stop() leave it and the ring as
    // they are.
    std::uint64_t count = 0;

    // Wraps at the end: with head at 65534, four samples go to 65534, 65535, 0 and 1, and head
    // becomes 2.
    void push(const float* s, std::size_t n)
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < n; ++i) {
            ring[head] = s[i];
            head = (head + 1) % kRing;
        }
        count += n;
    }
};

namespace {

GstFlowReturn onInputSample(GstAppSink* sink, gpointer data)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_EOS;
    if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
        GstMapInfo map;
        if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // The caps set in start() make each float one whole mono sample: 4096 bytes are 1024
            // samples.
            static_cast<AudioInput::Impl*>(data)->push(reinterpret_cast<const float*>(map.data),
                                                       map.size / sizeof(float));
            gst_buffer_unmap(buffer, &map);
        }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

} // namespace

std::string AudioInput::defaultSource()
{
    const char* e = std::getenv("VELM4_AUDIO_SOURCE");
    return e && *e ? std::string(e) : std::string("autoaudiosrc");
}

AudioInput::AudioInput(std::string source, bool playThrough)
    : source_(std::move(source)), playThrough_(playThrough), impl_(std::make_unique<Impl>())
{
}

AudioInput::~AudioInput() { stop(); }

bool AudioInput::start()
{
    stop();
    error_.clear();
    ended_ = false;
    if (!initializeMedia()) {
        error_ = "GStreamer could not be started.";
        return false;
    }
    const std::string caps = "audio/x-raw,format=F32LE,channels=1,rate=" + std::to_string(kSampleRate);
    std::string launch = source_ + " ! audioconvert ! audioresample ! " + caps;
    // With sync=true samples arrive at the pace of the clock, even from a file; when 64 buffers
    // wait, the oldest is dropped rather than the source held up.
    const std::string toApp = "appsink name=velmsink sync=true max-buffers=64 drop=true";
    if (playThrough_) {
        const std::string out = audioOutput() == AudioOutput::Default ? "autoaudiosink" : "fakesink sync=true";
        // Each tee branch needs its own queue, and so its own thread: without it, one sink waiting
        // would block the other.
        launch += " ! tee name=velmtee velmtee. ! queue ! " + toApp + " velmtee. ! queue ! audioconvert ! " + out +
                  " name=velmout";
    } else {
        launch += " ! " + toApp;
    }
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(launch.c_str(), &err);
    // The parser can return an error and a partly built pipeline together, so both are released.
    if (err) {
        error_ = std::string("The sound source \"") + source_ + "\" cannot be used: " + err->message;
        g_error_free(err);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    impl_->pipeline = pipeline;
    impl_->bus = gst_element_get_bus(pipeline);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "velmsink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = onInputSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, impl_.get(), nullptr);
    gst_object_unref(sink);
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The reason for the failure lies on the bus, which stop() releases, so it is fetched
        // first.
        poll();
        if (error_.empty())
            error_ = "No sound input on this computer.";
        stop();
        return false;
    }
    // Can be asked only now: autoaudiosrc picks its real source while changing state.
    if (usesFakeSource(pipeline)) {
        error_ = "No sound input on this computer.";
        stop();
        return false;
    }
    return true;
}

void AudioInput::stop()
{
    if (!impl_->pipeline)
        return;
    // Going to NULL ends the streaming threads, so no push() runs afterwards; it must come before
    // the last reference is dropped.
    gst_element_set_state(impl_->pipeline, GST_STATE_NULL);
    gst_object_unref(impl_->bus);
    gst_object_unref(impl_->pipeline);
    impl_->bus = nullptr;
    impl_->pipeline = nullptr;
}

// Keeps only the first error, as later ones often follow from it. The message stays the caller's
// to release.
void AudioInput::take(const void* m)
{
    auto* message = static_cast<GstMessage*>(const_cast<void*>(m));
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        ended_ = true;
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && error_.empty()) {
        GError* err = nullptr;
        gst_message_parse_error(message, &err, nullptr);
        std::string why = err && err->message ? err->message : "unknown error";
        while (!why.empty() && why.back() == '.')
            why.pop_back();
        // The play-through's output failing is not a missing input.
        bool output = false;
        if (GstElement* out = gst_bin_get_by_name(GST_BIN(impl_->pipeline), "velmout")) {
            // autoaudiosink is a bin, and the error may come from the real sink inside it, hence
            // the ancestor check.
            output = GST_MESSAGE_SRC(message) == GST_OBJECT(out) ||
                     gst_object_has_as_ancestor(GST_MESSAGE_SRC(message), GST_OBJECT(out));
            gst_object_unref(out);
        }
        error_ = std::string(output ? "No sound output on this computer (" : "No sound input on this computer (") +
                 why + ").";
        if (err)
            g_error_free(err);
    }
}

void AudioInput::poll()
{
    if (!impl_->bus)
        return;
    while (GstMessage* m = gst_bus_pop_filtered(impl_->bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        take(m);
        gst_message_unref(m);
    }
}

// Handles at most one message: an error also ends the wait early, leaving ended_ as it was.
bool AudioInput::waitForEnd(int timeoutMs)
{
    if (!impl_->bus)
        return ended_;
    if (GstMessage* m = gst_bus_timed_pop_filtered(impl_->bus, GstClockTime(timeoutMs) * GST_MSECOND,
                                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
        take(m);
        gst_message_unref(m);
    }
    return ended_;
}

std::vector<float> AudioInput::latest(std::size_t n) const
{
    std::lock_guard lock(impl_->mutex);
    n = std::min<std::size_t>({n, kRing, static_cast<std::size_t>(impl_->count)});
    std::vector<float> out(n);
    // Adding kRing keeps the unsigned subtraction from going below zero: head 2 and n 4 give
    // 65534, the oldest sample wanted.
    std::size_t from = (impl_->head + kRing - n) % kRing;
    for (std::size_t i = 0; i < n; ++i)
        out[i] = impl_->ring[(from + i) % kRing];
    return out;
}

std::uint64_t AudioInput::received() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->count;
}

} // namespace platform::media

namespace platform::media {

std::string gstreamerVersion()
{
    if (!initializeMedia())
        return {};
    guint major = 0, minor = 0, micro = 0, nano = 0;
    gst_version(&major, &minor, &micro, &nano);
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(micro);
}

} // namespace platform::media
