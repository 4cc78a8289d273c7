// Where the bitmap texts of one frame of the waterfalls stand in the window.
// Within a frame every text is held back with what it labels (a point, or a
// band between two edges, along an axis) and written at the frame's end:
// each where it was asked for, or, when that place is taken or out of the
// view, at a place that still labels the same thing (a band name further
// along its band or on a second row, in its short form; a legend a row off),
// never anywhere else. A text with no such place is left out, and the layout
// says so: along an axis the middle ones go first (every other digit, with
// the ends kept). Drawing thread only.
#pragma once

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

// What a held text labels. The level numbers and band names keep off the
// peak lines' boards as well as off other texts.
enum class HeldText { Plain, Level, BandName };

// What a text labels, in window pixels (y up).
struct TextAnchor {
    float x = 0, y = 0;             // where the text was asked to start (its baseline's left end)
    float fromX = 0, fromY = 0;     // the span it labels along its axis: a band's two edges, or
    float toX = 0, toY = 0;         // the asked place itself
    float ux = 0, uy = 0;           // the axis on the window (unit length; 0 0 for none)
    float across = 0;               // how far across the axis it may stand from its place
    float lineHeight = 0;
    int series = -1;                // texts along one axis, in the order written
    int order = 0;
    bool thinnable = false;         // may be left out when it has no room (not an end)
    // A level number: its level's line (the band axis at its height) from
    // the scale's end (0) to its other end (1), and the way out from the
    // surface there (unit length). It stands beside one of the two ends.
    bool onLine = false;
    float lineX0 = 0, lineY0 = 0, lineX1 = 0, lineY1 = 0;
    float outX = 0, outY = 0;
    // The unit of a frequency axis: the span where it may stand instead
    // when the axis's end is crowded, just before the first digit.
    bool hasAlt = false;
    int unitOf = -1; // a unit: the series of its axis's digits
    float altFromX = 0, altFromY = 0, altToX = 0, altToY = 0;
};

// A text of a frame: where it was written, or that it was left out.
struct LaidText {
    TextPlace box;     // where written (nothing when left out)
    float x = 0, y = 0; // where its baseline starts
    std::string text;  // as written (the short form, when that was used)
    std::string asked; // as asked for
    TextAnchor anchor;
    HeldText kind = HeldText::Plain;
    bool shown = true;
    // Left out with its place asked for (partly) outside the view.
    bool outside = false;
    // Left out with its place under a text drawn over the scene, or under an
    // end of another axis (or of its own, where the two ends meet): the ends
    // of its own axis are then the marks the window shows next to it.
    bool hidden = false;
    TextPlace askedBox{}; // where it was asked for
    // Left out: the places it was tried at, in the order tried, and why
    // each was refused.
    struct Tried {
        TextPlace box;
        const char* why;
        TextPlace met; // the text it met there, if any
    };
    std::vector<Tried> tried{};
    float colour[4] = {0, 0, 0, 1}; // as written
    void* font = nullptr;           // the bitmap font it is written in
};

// Starts a frame's set of texts; until placeBandNames every text written
// through outputText is held back.
void beginTextPlaces();
bool textPlacesOpen();
// Notes the rectangle (x, y)..(x + w, y + h) of the plane z = 0 of the
// current model-view frame as a place a name or level must not cover (the
// peak lines' boards, on which their legends stand).
void noteBoardPlace(float x, float y, float w, float h);
// Notes the rectangle (x, y)..(x + w, y + h) of the plane z = 0 of the
// current model-view frame as the line of an axis whose digits stand on it:
// it is left out under each text written over it.
void noteAxisLine(float x, float y, float w, float h);
// Notes the same rectangle only as where an axis runs: the captions drawn
// over the scene keep off it (its digits keep their ground as drawn).
void noteAxisPlace(float x, float y, float w, float h);
// Notes the box (x0, y0, z0)..(x1, y1, z1) of the current model-view frame
// as a surface with its level lines: a digit moved off its axis's row keeps
// off the window's area it covers.
void noteSurfacePlace(float x0, float y0, float z0, float x1, float y1, float z1);
// Notes a window rectangle (pixels, y up) that no text of the set may cover
// (the overlay texts drawn over the scene).
void noteTakenPlace(const TextPlace& p);
// Notes the window rectangle of a mark of the scene: a level, legend or
// title of the set written over it is written on cleared ground, so that it
// reads whole where it labels (digits and band names keep their axis's
// colours over the scene).
void noteMarkBox(const TextPlace& p);

// Where the digits, times and band names held so far in the open set were
// asked to stand (window pixels, y up): the texts drawn over the scene keep off them
// where they can.
std::vector<TextPlace> heldMarkPlaces();
// Where the first and last digit of each frequency axis held so far, asked
// for within the view, stand, and their band letters: the texts drawn over
// the scene make room for them.
std::vector<TextPlace> heldAxisEnds();
// The places the lowest and top level of each scale held so far (two or
// more levels asked for within the view) may take, and where a top level
// that stands over its lowest is placed past it: a scale reads by its two
// ends, and the band legend makes room for them.
void heldScaleEnds(std::vector<TextPlace>& places, std::vector<TextPlace>& stacked);
// Where the axes noted so far in the open set run (four corners each,
// window pixels, y up).
const std::vector<std::vector<std::pair<float, float>>>& heldAxisPlaces();

// The texts held between these two stand along the axis (ax, ay, az) of the
// current model-view frame, in the order written: digits of a frequency
// axis, time marks, level numbers. With `thinnable`, those between the first
// and the last may be left out where they have no room.
// With `clearGround`, each is written on the window's background: the
// scene's lines under it are left out there (the clock times stand beside
// the time lines, which cross them in a small window). With `secondRow`, one
// between the ends with no room on its row takes the row past it on the band
// names' side (as a frequency axis staggers its digits), before
// it is left out: never toward the surface, over it or on a level's row,
// where it would read as a level.
void beginTextSeries(float ax, float ay, float az, bool thinnable, bool clearGround = false, bool secondRow = false);
void endTextSeries();
// The band names held in the open series go with their digits (each the
// digit held just before it): a name is written only where its digit is,
// and after the digits have taken their second rows.
void pairNamesWithDigits();
// The level numbers held in the open series stand beside the line (x0, y0)
// to (x1, y1) of the plane z = 0 of the frame each is held in (their level
// on the band axis, from the scale's end), at either end of it, or a line
// further out along (outX, outY) of that plane; the scale stands together
// at one end. Where the line is seen end-on a level stands at its height,
// up to four lines aside.
void levelLineOfSeries(float x0, float y0, float x1, float y1, float outX, float outY);
// The next text held labels the band from (x0, y0) to (x1, y1) of the plane
// z = 0 of the current frame, and may be written as `shortText` where the
// whole one has no room.
void spanNextText(float x0, float y0, float x1, float y1, const char* shortText);
// The next text held (a frequency axis's unit) may also stand along (x0, y0)
// to (x1, y1) of the plane z = 0 of the current frame, on past the axis's
// other end, where its own span has no room.
void orBeforeFirstNextText(float x0, float y0, float x1, float y1);

// Holds back a text asked for at (x, y) of the plane z = 0 of the current
// frame (the raster position the caller set there), with its colour. A text
// held with `inSeries` false stands alone even within a series (the unit).
void holdText(void* font, const char* text, HeldText kind, float x, float y, bool inSeries = true);
// The texts held between these two are drawn over each other and move as
// one (a title and its shadow).
void beginTextGroup();
void endTextGroup();

// Writes the held texts: first those that stand alone (titles, legends,
// units), then the ends of each axis, the rest of the axes, and the band
// names, each where it was asked for or at a place labelling the same thing
// (see above). Then closes the set.
void placeBandNames();
// placeBandNames, returning the rectangles of every text written and of the
// boards.
std::vector<TextPlace> endTextPlaces();
// The texts of the last set closed, written or left out (window pixels,
// y up).
const std::vector<LaidText>& lastTextLayout();
// The marks of the scene noted in that set (window pixels, y up).
const std::vector<TextPlace>& lastMarkPlaces();
// The window areas of the surfaces noted in that set (convex outlines, y up).
const std::vector<std::vector<std::pair<float, float>>>& lastSurfacePlaces();
// The axes noted in that set (four corners each, window pixels, y up).
const std::vector<std::vector<std::pair<float, float>>>& lastAxisPlaces();

} // namespace studio
