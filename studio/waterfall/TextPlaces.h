// Where the bitmap texts of one 3D waterfall frame stand in the window, so
// that the band names, written last, can keep clear of every other text: the
// peak-line legends, digits, level and time labels and the other names.
// Drawing thread only.
#pragma once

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

// Starts a frame's set of texts; until placeBandNames the texts written
// through outputText are noted and the band names and level numbers held
// back.
void beginTextPlaces();
bool textPlacesOpen();
// Notes a text at the current raster position (outputText calls it).
void noteTextPlace(void* font, const char* text);
// Notes the rectangle (x, y)..(x + w, y + h) of the plane z = 0 of the
// current model-view frame as a place a name must not cover (the peak
// lines' boards, on which their legends stand).
void noteBoardPlace(float x, float y, float w, float h);
// What a held text labels; the level numbers are placed before the band
// names, as their lines leave them less room to move.
enum class HeldText { Level, BandName };
// Holds back a text at the current raster position, with its colour.
void holdText(void* font, const char* text, HeldText kind);
// The texts held between these two move together, keeping their order (the
// level numbers of one surface).
void beginTextGroup();
void endTextGroup();
// Writes the held texts, level numbers first, each in the order it was held:
// each where it was asked for unless it would touch a text already there,
// else at the nearest place within the view that touches none; then closes
// the set.
void placeBandNames();
// placeBandNames, returning the rectangles of every text of the set, where
// each was written (the BS mix overlays keep clear of the scene's texts).
std::vector<TextPlace> endTextPlaces();

// The nearest offset that moves every box of `wanted` clear of `taken` and
// within `view` (searched as freePlace does, by the widest box); none when
// they touch nothing, or when no offset is free.
std::pair<float, float> freeOffset(const std::vector<TextPlace>& wanted, float lineHeight,
                                   const std::vector<TextPlace>& taken, const TextPlace& view, int stepsPerLine = 1);
// The nearest of the places around `wanted` (the same size, moved by
// lines, or by 1/stepsPerLine of a line, and by parts of its width) that touches none of `taken` and lies in
// `view`; `wanted` itself when it touches none, or when no place is free.
TextPlace freePlace(const TextPlace& wanted, float lineHeight, const std::vector<TextPlace>& taken,
                    const TextPlace& view, int stepsPerLine = 1);

} // namespace studio
