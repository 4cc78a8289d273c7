// Where the bitmap texts of one frame of the waterfalls stand in the window,
// so that no text covers another: within a frame every text is held back and
// written at its end, each where it was asked for unless it would cover a
// text already written there or run out of the view, else at the nearest
// free place. Drawing thread only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace studio {

// Rectangle of one text in window pixels.
struct TextPlace {
    float left, bottom, right, top;
    // Closer than `gap` side by side while sharing some height (the boxes
    // are the ink's, reckoned from the font's height).
    bool touches(const TextPlace& o, float gap) const
    {
        return left < o.right + gap && o.left < right + gap && bottom < o.top && o.bottom < top;
    }
};

// A text of a frame and its ink box where it was written.
struct LaidText {
    TextPlace box;
    std::string text;
};

// Starts a frame's set of texts; until placeBandNames every text written
// through outputText is held back.
void beginTextPlaces();
bool textPlacesOpen();
// Notes the rectangle (x, y)..(x + w, y + h) of the plane z = 0 of the
// current model-view frame as a place a name must not cover (the peak
// lines' boards, on which their legends stand).
void noteBoardPlace(float x, float y, float w, float h);
// What a held text labels. Plain texts (digits, units, times, legends,
// titles) are placed first, in the order written; then the level numbers,
// as their lines leave them less room to move; the band names last.
enum class HeldText { Plain, Level, BandName };
// Holds back a text at the current raster position, with its colour.
void holdText(void* font, const char* text, HeldText kind);
// The texts held between these two move together, keeping their order (the
// level numbers of one surface). Texts of a group that lie over each other
// are placed one by one, unless `layered` says they are drawn so (a title
// and its shadow).
void beginTextGroup(bool layered = false);
void endTextGroup();
// Writes the held texts in the order above: each where it was asked for
// unless it would touch a text already there or leave the view, else at the
// nearest place within the view that touches none; a text with no such place
// near it is left out. Then closes the set.
void placeBandNames();
// placeBandNames, returning the rectangles of every text of the set and of
// the boards, where each was written (the BS mix overlays keep clear of the
// scene's texts).
std::vector<TextPlace> endTextPlaces();
// The texts of the last set closed, where each was written (window pixels,
// y up).
const std::vector<LaidText>& lastTextLayout();

// The nearest offset that moves every box of `wanted` clear of `taken` and
// within `view` (searched as freePlace does, by the widest box); none when
// they touch nothing and lie within the view; nothing when no offset is
// free.
std::optional<std::pair<float, float>> freeOffset(const std::vector<TextPlace>& wanted, float lineHeight,
                                   const std::vector<TextPlace>& taken, const TextPlace& view, int stepsPerLine = 1);
// The nearest of the places around `wanted` (the same size, moved by
// lines, or by 1/stepsPerLine of a line, and by parts of its width) that touches none of `taken` and lies in
// `view`; `wanted` itself when it touches none and lies in `view`, or when no
// place is free.
TextPlace freePlace(const TextPlace& wanted, float lineHeight, const std::vector<TextPlace>& taken,
                    const TextPlace& view, int stepsPerLine = 1);

} // namespace studio
