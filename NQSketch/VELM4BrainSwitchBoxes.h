// Boxes on the Brain Note canvas as brain switches. A box drawn over the bar
// graph of one data source stands for one switch: its left and right edges
// are the frequency window, its top and bottom the power (coherence) window.
// The forward mapping writes a box into the brain-switch table; the inverse
// one builds the script that moves or makes a box for a switch's values.
#pragma once

#include <QRectF>

#include <array>
#include <functional>
#include <string>

namespace studio {

// Canvas geometry of the mapping, in single precision.
inline constexpr float kBoxFrequencyOrigin = 36.0f; // x of 0 Hz
inline constexpr float kBoxFrequencyScale = 1.0f / 13.8f; // Hz per point
inline constexpr float kBoxPowerOrigin = 300.0f; // y of power 0
inline constexpr float kBoxPowerScale = 1.0f / 11.1f; // power units per point
inline constexpr float kBoxTimeOrigin = 540.0f; // y of time 0
inline constexpr float kBoxTimeScale = 1.0f / 15.7f; // time units per point
inline constexpr int kBoxPositions = 1024; // canvas positions the numbering keeps

// Values of the box last mapped (main thread only).
extern float FL, FH, PL, PH, FTL, FTH, TL, TH;
extern std::array<int, kBoxPositions> BSCHXZ; // position maps to a valid switch
extern std::array<int, kBoxPositions> BSCHXY; // switch 0..7 the numbering gave it
extern int BrainSWCH; // switch chosen in the inspector, 0..7

// The inspector's side of the mapping: its three counters and the two
// operations that write the table.
class VELM4BrainSwitchBoxes {
public:
    int AutoIncBSCHSW = 1; // write every valid box on every mapping
    int BSCHX = 0;         // position passed in, then the count of valid boxes (<= 7)
    int VELMCHX = 0;       // data source of the last mapping

    // The inspector's target pop-up follows the source written last.
    std::function<void(int source)> selectTargetItem;

    // Start values: thresholds of the default BS1, flags cleared, the edit
    // copy loaded from record 0.
    void resetMapping();

    // Forward mapping of box r at position i (0 = last of the list) for data
    // source c; a valid box is written as its switch. Position 0 starts a
    // canvas pass and clears the flags of the previous one.
    void setBrainSWrect(const QRectF& r, int i, int c);
    // Writes the current values into switch k of source c.
    void setSetBSX(int k, int c);
    // The set button: switch BrainSWCH of source TargetBrainCH, show flag untouched.
    void setSetBS(int);

    // The display mapping: the eight threshold fields of a selected box.
    struct Display {
        float FL = 0, FH = 0, PL = 0, PH = 0; // PL/PH shown x10 for coherence
        float FTL = 0, TL = 0, FTH = 0, TH = 0;
        bool frequencyPowerEnabled = false;
        bool timeEnabled = false;
    };
    Display setBrainSWrectA(const QRectF& r, int i, int c);

    // Numbering of the valid positions; BSCHX = the count (at most 7).
    void numberBoxes();

private:
    void mapBounds(const QRectF& r, int c, float& rawFL, float& rawFH);
};

// Lowers every show flag above 1 of source c's record to 1.
void setOffFlashBSrecord(int c);

// The inverse mapping of (PL, PH, FL, FH), truncating toward zero.
QRect brainSwitchBoxFor(double PL, double PH, double FL, double FH);
// The script texts: move box n of the front document / make a new one in the
// colour of switch n.
std::string setBSrectangleScript(int n, double PL, double PH, double FL, double FH);
std::string drawBSrectangleScript(int n, double PL, double PH, double FL, double FH);
// Build the script and run it with SimpleRunAppleScript; the status.
int setBSrectangle(int n, double PL, double PH, double FL, double FH);
int drawBSrectangle(int n, double PL, double PH, double FL, double FH);

} // namespace studio
