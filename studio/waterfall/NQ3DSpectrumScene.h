// The per-frame scene of the BS mix view: takes a history row when one is
// due, sets projection and camera, chooses the image or colour ramp of the
// frame, places and draws the surfaces of the current display, labels them
// at the home view and records the frame's time. The view presents the frame.
#pragma once

#include <atomic>

namespace studio {

// Display toggles: row = data source, column = toggle 0..11 (frequency lines,
// frequency labels, time lines, transparent time lines, time labels, time
// spheres, flat power mark 5, flat power mark 10, flat power peaks, power
// labels, switch label, flat FFT power). At load toggles 0, 1, 5, 9 and 11
// of every row are on.
extern std::atomic<int> displayModeX[12][12];
// Turn axis of the camera (0 z, else y), one image per surface, home-view
// label groups 0..5: written by the view.
extern std::atomic<int> rotateX;
extern std::atomic<int> imagePosition;
extern std::atomic<int> show4sphere;
// Ramp choices handed to the dispatch (advanced by RunTexture).
extern float PColor_valueYM;
extern float FColor_valueYM;

// The arguments of one scene call, named as the view's fields are.
struct BSMixSceneArgs {
    float displayUnn = 0, Viwe_Angle1 = 0, Viwe_Angle2 = 0, Viwe_Mode = 0;
    int oneBrain = 1, towBrain = 0, shapeC = 0;
    float sph = 0, sthet = 0, Xposi = 0, Yposi = 0, sdept = 100;
    int DX = 0, DY = 0;
    int drawS = 1, displayMode = 3, texture = 0, RunTexture = 0, RunbyBrainsw = 0, Env = 0, EnvModeC = 0;
    int ImageNX = 0, maxImageNX = 0;
    float PColor = 0, FColor = 0, Color_Map = 0, Dynamic_Texture = 0;
    int drawM = 1, TopNON = 0, startFrequency = 0;
};

// One frame of the scene in the current GL context; returns the image number
// the view keeps for the next frame.
int displayUnn(const BSMixSceneArgs& a);

// The view's reshape hook: remembers the width for the label spacing.
void myReshapeXn(int w, int h);

// Image of the BS mix sprite table rendered last in the current context
// (-1 when none); the scene renders only a different one.
int& ImageNZ();

} // namespace studio
