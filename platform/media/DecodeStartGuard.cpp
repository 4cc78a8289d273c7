#include "platform/media/DecodeStartGuard.h"

namespace platform::media {

namespace {

// Long enough for a busy machine; a pad that is still not ready then gets the
// data anyway and the stream reports its own error.
constexpr gint64 kMaxHoldMicros = 3 * G_USEC_PER_SEC;

// The first data may pass once the pad outside the decoding bin is linked or
// blocked by the bin itself (it then waits there for the exposure).
bool readyDownstream(GstPad* src)
{
    GstPad* peer = gst_pad_get_peer(src);
    if (!peer)
        return false;
    bool ready = true;
    if (GST_IS_PROXY_PAD(peer)) {
        if (GstProxyPad* outer = gst_proxy_pad_get_internal(GST_PROXY_PAD(peer))) {
            GstPad* ghost = GST_PAD(outer);
            GstPad* next = gst_pad_get_peer(ghost);
            ready = next || gst_pad_is_blocking(ghost);
            if (next)
                gst_object_unref(next);
            gst_object_unref(outer);
        }
    }
    gst_object_unref(peer);
    return ready;
}

GstPadProbeReturn holdFirstData(GstPad* pad, GstPadProbeInfo*, gpointer)
{
    const gint64 until = g_get_monotonic_time() + kMaxHoldMicros;
    while (!readyDownstream(pad) && g_get_monotonic_time() < until)
        g_usleep(2000);
    return GST_PAD_PROBE_REMOVE;
}

void guardPad(GstElement*, GstPad* pad, gpointer)
{
    if (GST_PAD_DIRECTION(pad) == GST_PAD_SRC)
        gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          holdFirstData, nullptr, nullptr);
}

void guardElement(GstElement*, GstElement* element, gpointer)
{
    // Pads that exist from the start are the ones the race hits; pads added
    // later are linked before their element pushes on them.
    GstIterator* it = gst_element_iterate_src_pads(element);
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        guardPad(element, GST_PAD(g_value_get_object(&item)), nullptr);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
}

} // namespace

void guardDecodeStart(GstElement* playbin)
{
    g_signal_connect(playbin, "element-setup", G_CALLBACK(guardElement), nullptr);
}

} // namespace platform::media
