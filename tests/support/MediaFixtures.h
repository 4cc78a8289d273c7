// Test helpers: sounds and movies made at test time with GStreamer's test
// sources, and the loudness of what a file decodes to.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include "platform/media/DecodeStartGuard.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace velmtest {

// Runs a gst-launch style description to its end; false on error or timeout.
inline bool runPipelineOnce(const std::string& description)
{
    gst_init(nullptr, nullptr);
    GError* err = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &err);
    if (err) {
        g_error_free(err);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* m = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = m && GST_MESSAGE_TYPE(m) == GST_MESSAGE_EOS;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

// A busy machine may make a first run fail; fixtures get a second chance.
inline bool runPipeline(const std::string& description)
{
    return runPipelineOnce(description) || runPipelineOnce(description);
}

// A sine of `tenths` tenths of a second at `hz`.
inline std::string toneSource(int tenths, int hz = 440)
{
    return "audiotestsrc wave=sine freq=" + std::to_string(hz) + " samplesperbuffer=4410 num-buffers=" +
        std::to_string(tenths) + " ! audio/x-raw,format=S16LE,rate=44100,channels=1";
}

inline bool makeWav(const std::string& path, int tenths = 10, int hz = 440)
{
    return runPipeline(toneSource(tenths, hz) + " ! wavenc ! filesink location=\"" + path + "\"");
}

inline bool makeAiff(const std::string& path, int tenths = 10)
{
    return runPipeline(toneSource(tenths) + " ! audioconvert ! aiffmux ! filesink location=\"" + path + "\"");
}

// A QuickTime movie of JPEG frames at `fps`, with a tone track when asked.
inline bool makeMovie(const std::string& path, int frames, int fps = 10, bool withAudio = true)
{
    std::string d = "qtmux name=mux ! filesink location=\"" + path + "\" videotestsrc pattern=ball num-buffers=" +
        std::to_string(frames) + " ! video/x-raw,width=160,height=120,framerate=" + std::to_string(fps) +
        "/1 ! jpegenc ! mux. ";
    if (withAudio)
        d += toneSource(frames * 10 / fps) + " ! mux.";
    return runPipeline(d);
}

// A standard MIDI file: one track, middle C for half a second.
inline bool makeMidi(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xE0,            // format 0, 1 track, 480 ticks
        'M', 'T', 'r', 'k', 0, 0, 0, 16,                                  // track of 16 bytes
        0x00, 0xC0, 0x00,                                                // program 0
        0x00, 0x90, 0x3C, 0x64,                                          // note on C4
        0x83, 0x60, 0x80, 0x3C, 0x40,                                    // 480 ticks later: off
        0x00, 0xFF, 0x2F, 0x00};                                         // end of track
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bool(out);
}

// Root mean square of the decoded sound of a file (mono float); -1 on failure.
// A playbin decodes it, so a movie's pictures go to a fake sink meanwhile.
inline double decodedLevel(const std::string& path)
{
    gst_init(nullptr, nullptr);
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    GstElement* playbin = gst_element_factory_make("playbin", nullptr);
    GError* err = nullptr;
    GstElement* audio = gst_parse_bin_from_description(
        "audioconvert ! audioresample ! audio/x-raw,format=F32LE,channels=1 ! appsink name=s sync=false", TRUE, &err);
    GstElement* video = gst_element_factory_make("fakesink", nullptr);
    if (err || !uri || !playbin || !audio || !video) {
        if (err)
            g_error_free(err);
        g_free(uri);
        return -1;
    }
    g_object_set(video, "sync", FALSE, nullptr);
    platform::media::guardDecodeStart(playbin); // as the product's player does
    g_object_set(playbin, "uri", uri, "audio-sink", audio, "video-sink", video, nullptr);
    g_free(uri);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(audio), "s");
    gst_element_set_state(playbin, GST_STATE_PLAYING);
    double sum = 0;
    long n = 0;
    while (GstSample* s = gst_app_sink_try_pull_sample(GST_APP_SINK(sink), 5 * GST_SECOND)) {
        GstBuffer* b = gst_sample_get_buffer(s);
        GstMapInfo map;
        if (b && gst_buffer_map(b, &map, GST_MAP_READ)) {
            const auto* f = reinterpret_cast<const float*>(map.data);
            for (std::size_t i = 0; i < map.size / sizeof(float); ++i, ++n)
                sum += double(f[i]) * f[i];
            gst_buffer_unmap(b, &map);
        }
        gst_sample_unref(s);
        if (gst_app_sink_is_eos(GST_APP_SINK(sink)))
            break;
    }
    gst_object_unref(sink);
    gst_element_set_state(playbin, GST_STATE_NULL);
    gst_object_unref(playbin);
    return n > 0 ? std::sqrt(sum / n) : -1;
}


} // namespace velmtest
