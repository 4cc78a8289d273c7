// A guard against a start-up race of GStreamer's automatic decoding: a parser
// that reads its file itself (AIFF, for one) may push its first samples
// before the decoding bin has exposed or blocked the pad they go to, and the
// whole stream then stops with "not linked". The guard holds such a first
// push until that pad is ready.
#pragma once

#include <gst/gst.h>

namespace platform::media {

// Guards every element that `playbin` (or any bin inside it) adds from now on.
void guardDecodeStart(GstElement* playbin);

} // namespace platform::media
