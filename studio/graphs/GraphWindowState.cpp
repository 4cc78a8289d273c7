/*
 * Holds the values through which other code leaves requests for the bar-graph and raw-wave
 * windows, and the small functions that write them. A request is two stores, a value and then the
 * count or flag that goes with it. The two windows have matching sets of variables, but their
 * request functions set different counts. Background colours can also arrive one component at a
 * time, and takeBackgroundComponent tells its caller when a group is complete.
 */
#include "studio/graphs/GraphWindowState.h"

#include <cstdio>

namespace studio {

// A default-built QColor is invalid, so no separate flag has to record that no colour was given.
QColor windowColor;
QColor windowColorRawRequested, windowColorBarRequested, windowColor2DRequested, windowColor3DRequested;

std::atomic<float> setWBarGain{10.0f};
std::atomic<float> WBarAlphaValue{1.0f};
std::atomic<float> deltaBar{0.01f};
std::atomic<int> setDemoNumberBarCA{0}, setDemoNumberBarACount{3};
std::atomic<int> setDemoNumberBarCB{0}, setDemoNumberBarBCount{3};
std::atomic<int> windowColorBraChangedX{0}, setDemoNumberBraCCount{3};
std::atomic<int> windowColorBarOX{0};
std::atomic<int> windowColorBarDidChanged{0};
QColor bkColorB;
std::atomic<int> needUpdateColorB{0};
std::atomic<int> Open2DBarGraph{0};
std::atomic<int> ShowWindowBargraph{0};
platform::appkit::Rect NQ2DBarGraphX;
std::atomic<int> setWframeCotrol2DBar{0};
std::atomic<int> viewABarX{0};
std::atomic<int> selectCHX{0};
std::atomic<int> selectBCHX{0};
std::atomic<int> firstTimw2DBarGraph{0};
platform::appkit::Rect boundsBargraph;
std::atomic<int> showNQ2DBarGarphFront{0};

std::atomic<float> setWRawGain{10.0f};
std::atomic<float> WRawAlphaValue{1.0f};
std::atomic<float> delta{0.01f};
std::atomic<int> setDemoNumberRawCA{0}, setDemoNumberRawACount{3};
std::atomic<int> setDemoNumberRawCB{0}, setDemoNumberRawBCount{3};
std::atomic<int> windowColorRawChangedX{0}, setDemoNumberRawCCount{3};
std::atomic<int> windowColorRawNOX{0};
std::atomic<int> windowColorRawDidChanged{0};
QColor bkColorA;
std::atomic<int> needUpdateColorA{0};
std::atomic<int> OpenRawwave{0};
std::atomic<int> ShowWindowRawwave{0};
platform::appkit::Rect NQRawwaveGraphX;
std::atomic<int> setWframeCotrol{0};
std::atomic<int> viewAX{0};
std::atomic<int> selectCHXX{0};
std::atomic<int> selectBCHXX{0};
std::atomic<int> firstTimwRawwave{0};
platform::appkit::Rect boundsRawwave;
std::atomic<int> showNQRawwaveGraphFront{0};

std::atomic<double> FPSXX{0.0}, FPSXXRawwave{0.0};

bool takeBackgroundComponent(float components[4], int& counter, int c, float v)
{
    // A bad index leaves both the array and the counter alone, so it does not disturb a group
    // under way.
    if (c < 0 || c > 3)
        return false;
    components[c] = v;
    std::printf("ColorCH = %d ColorN = %f \n ", c, v);
    std::fflush(stdout);
    if (c == 3)
        counter = 0;
    bool builds = false;
    // Sent as 3, 2, 1, 0, the counter goes to 1, 2, 3; the fourth call finds 3, answers true and
    // leaves 0. A 1 or 2 in that fourth place restarts the count too, but answers false.
    if (counter > 2) {
        builds = c == 0;
        counter = -1;
    }
    ++counter;
    return builds;
}

void leaveBarChannelRequest(int n)
{
    // The value is stored before the count, so a reader that sees this call's count finds its
    // value as well.
    setDemoNumberBarCA = n;
    setDemoNumberBarACount = 3;
}

void leaveBarViewRequest(int n)
{
    setDemoNumberBarCB = n;
    setDemoNumberBarBCount = 3;
}

void leaveBarBackgroundColor(const QColor& c)
{
    bkColorB = c;
    needUpdateColorB = 1;
}

void leaveRawChannelRequest(int n)
{
    setDemoNumberRawCA = n;
    setDemoNumberRawACount = 5;
}

void leaveRawViewRequest(int n)
{
    setDemoNumberRawCB = n;
    setDemoNumberRawBCount = 5;
}

void leaveRawBackgroundColor(const QColor& c)
{
    bkColorA = c;
    needUpdateColorA = 1;
}

} // namespace studio
