// Process-wide state of the bar-graph and raw-wave windows: the requests other
// parts of the program leave for them (a value with a flag or a count that the
// next window tick applies), the colours and frames they keep, and the window
// colour a script asked each kind of window to take. Scalars are atomic;
// colours and frames belong to the thread that runs the windows.
#pragma once

#include "platform/appkit/Window.h"

#include <QColor>

#include <atomic>

namespace studio {

// The fill colour a script gave last; invalid while none was given.
extern QColor windowColor;
// The colour each kind of window was asked to take (raw wave, bar graph, 3D
// waterfall, BS mix waterfall): a colour request applies its own kind's, so
// one window's colour never reaches another kind. Invalid while none was asked.
extern QColor windowColorRawRequested, windowColorBarRequested, windowColor2DRequested, windowColor3DRequested;

// ---- bar graph ----
extern std::atomic<float> setWBarGain;        // gain slider value (10.0)
extern std::atomic<float> WBarAlphaValue;     // window alpha (1.0)
extern std::atomic<float> deltaBar;           // alpha animation step (0.01)
extern std::atomic<int> setDemoNumberBarCA, setDemoNumberBarACount;   // channel request (0, 3)
extern std::atomic<int> setDemoNumberBarCB, setDemoNumberBarBCount;   // view/alpha request (0, 3)
extern std::atomic<int> windowColorBraChangedX, setDemoNumberBraCCount; // window-colour request (0, 3)
extern std::atomic<int> windowColorBarOX;          // drop pending requests at the next tick (0)
extern std::atomic<int> windowColorBarDidChanged;  // take the requested colour at the next opening (0)
extern QColor bkColorB;                            // background left by a bar view
extern std::atomic<int> needUpdateColorB;          // (0)
extern std::atomic<int> Open2DBarGraph;            // open windows (0)
extern std::atomic<int> ShowWindowBargraph;        // (0)
extern platform::appkit::Rect NQ2DBarGraphX;       // requested frame
extern std::atomic<int> setWframeCotrol2DBar;      // (0)
extern std::atomic<int> viewABarX;                 // 0 normal, 1 full view (0)
extern std::atomic<int> selectCHX;                 // channel choice (0)
extern std::atomic<int> selectBCHX;                // alpha choice (0)
extern std::atomic<int> firstTimw2DBarGraph;       // (0)
extern platform::appkit::Rect boundsBargraph;      // last frame
extern std::atomic<int> showNQ2DBarGarphFront;     // open at the status level (0)

// ---- raw wave ----
extern std::atomic<float> setWRawGain;
extern std::atomic<float> WRawAlphaValue;
extern std::atomic<float> delta;
extern std::atomic<int> setDemoNumberRawCA, setDemoNumberRawACount;
extern std::atomic<int> setDemoNumberRawCB, setDemoNumberRawBCount;
extern std::atomic<int> windowColorRawChangedX, setDemoNumberRawCCount;
extern std::atomic<int> windowColorRawNOX;
extern std::atomic<int> windowColorRawDidChanged;
extern QColor bkColorA;
extern std::atomic<int> needUpdateColorA;
extern std::atomic<int> OpenRawwave;
extern std::atomic<int> ShowWindowRawwave;
extern platform::appkit::Rect NQRawwaveGraphX;
extern std::atomic<int> setWframeCotrol;
extern std::atomic<int> viewAX;
extern std::atomic<int> selectCHXX;
extern std::atomic<int> selectBCHXX;
extern std::atomic<int> firstTimwRawwave;
extern platform::appkit::Rect boundsRawwave;
extern std::atomic<int> showNQRawwaveGraphFront;

// Smoothed frame rates of the views' redraws.
extern std::atomic<double> FPSXX, FPSXXRawwave;

// Background colour by components, sent in the order 3, 2, 1, 0: stores v
// in components[c], prints the trace and answers true when this call closes a
// group with component 0 (the caller then builds the colour). Component 3
// opens a group, so a short record cannot put later groups out of step.
bool takeBackgroundComponent(float components[4], int& counter, int c, float v);

// Requests as the window-less controllers store them: a channel or
// view/alpha request keeps its value with a count (3 for the bar graph, 5 for
// the raw wave); a background colour waits for the next opening.
void leaveBarChannelRequest(int n);
void leaveBarViewRequest(int n);
void leaveBarBackgroundColor(const QColor& c);
void leaveRawChannelRequest(int n);
void leaveRawViewRequest(int n);
void leaveRawBackgroundColor(const QColor& c);

} // namespace studio
