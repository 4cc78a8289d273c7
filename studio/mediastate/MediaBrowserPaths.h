// What the media browser chose last and the counts it hands on: the path of
// a single file, the paths of a multi-file choice (row i for image i) and
// the image counts and target of the next texture load. Written by the
// browser and the other choosers of the media players; read by the sprite
// kit's loaders, the sound and movie windows.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace studio {

// Absolute path of the media file last chosen (the browser, the Brain Note
// reader, the movie window's fallback); UTF-8, copied in whole or not at all.
inline constexpr std::size_t kOutCharSize = 4172;
extern char outCHAR[kOutCharSize];

// Paths of a folder chosen for a texture load: at most 256 rows, each path
// shorter than the 1000-byte row it came in. The image counts and the target
// of the next texture load are in MediaBrowserTextures.h.
inline constexpr int kOutCHARMRows = 256;
inline constexpr std::size_t kOutCHARMRowSize = 1000;
extern std::array<std::string, kOutCHARMRows> outCHARM;

extern int selectDirectory; // 1 when the entry last typed is a folder

// Fills outCHARM from `paths` in order: a path that does not fit its row is
// skipped (never cut), rows beyond the table are left out. Answers how many
// rows were filled; the rest are cleared.
int fillOutCHARM(const std::string* paths, std::size_t count);

} // namespace studio
