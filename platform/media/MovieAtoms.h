// A bounded reader of QuickTime/MP4 atoms: finds the one-byte 'play' item
// under moov/udta that marks a movie to play as soon as it opens. Every size
// is checked against what is left of its parent, so a damaged file reads as
// "no item".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::media {

// First byte of the 'play' user-data item, or nullopt when there is none.
std::optional<std::uint8_t> autoPlayByte(std::span<const std::uint8_t> file);

// The same inside the body of a 'moov' atom.
std::optional<std::uint8_t> autoPlayByteOfMovieAtom(std::span<const std::uint8_t> moov);

// The same from a file on disk: only the movie atom (at most 16 MiB) is read.
std::optional<std::uint8_t> autoPlayByteOfFile(const std::string& path);

} // namespace platform::media
