// Scripting terms of a box and of the live-window boxes: brain rhythm, brain
// channel, view, orientation and rotation. Channel and view settings act on
// the graph window a live-window element of the document addressed
// (graphicWindowClass) and on the analyzer's transport and ports.
#pragma once

#include "NQSketch/DocumentModel/ScriptReply.h"

#include <cstdint>
#include <optional>

namespace studio {

class VELM4Graphic;

namespace boxscripting {

// Brain rhythm codes.
constexpr uint32_t kEye = fourCC("eye "), kDelta = fourCC("delt"), kTheta = fourCC("thet"), kAlpha = fourCC("alph"),
                   kBeta = fourCC("beta"), kBetaL = fourCC("betl"), kBetaM = fourCC("betm"), kBetaH = fourCC("beth"),
                   kGamma = fourCC("ganm");
// Brain channel codes.
constexpr uint32_t kCh1 = fourCC("bcha"), kCh2 = fourCC("bchb"), kCh3 = fourCC("bchd"), kCh4 = fourCC("bche"),
                   kCh12 = fourCC("bcba"), kCh34 = fourCC("bcbb"), kChC12 = fourCC("bcca"), kChC34 = fourCC("bccb"),
                   kPortON = fourCC("bcon"), kPortOFF = fourCC("bcof"), kRecord = fourCC("bcre"),
                   kPlay = fourCC("bcpl"), kPause = fourCC("bcpa"), kBegin = fourCC("bcbe"),
                   kSampling120 = fourCC("bcsa"), kSampling240 = fourCC("bcsb"), kSampling480 = fourCC("bcsc"),
                   kFFT256 = fourCC("bcfa"), kFFT512 = fourCC("bcfb"), kFFT1024 = fourCC("bcfc");
// View codes.
constexpr uint32_t kViewNormal = fourCC("vien"), kViewFull = fourCC("vief"), kViewAlphaMax = fourCC("viam"),
                   kViewAlphaHigh = fourCC("viah"), kViewAlphaMid = fourCC("viad"), kViewAlphaLow = fourCC("vial"),
                   kViewAlphaAnime = fourCC("viaa"), kViewFront = fourCC("vifr"), kViewLeft = fourCC("vile"),
                   kViewRight = fourCC("viri"), kViewTop = fourCC("vito");
// Orientation codes.
constexpr uint32_t kPortrait = fourCC("port"), kSquare = fourCC("squa"), kLandscape = fourCC("land");

// The script that makes the standard box of a band; empty for other codes.
const char* bandScript(uint32_t rhythm);

// The setDemoNumberA: / setDemoNumberB: value a code sends to window class
// 1..4; nothing for codes that are not channel (view) codes.
std::optional<int> channelDemoNumber(uint32_t code, int windowClass);
std::optional<int> viewDemoNumber(uint32_t code, int windowClass);

uint32_t brainRhythm(const VELM4Graphic& box);
ScriptReply setBrainRhythm(VELM4Graphic& box, uint32_t code);
uint32_t brainChannel(const VELM4Graphic& box);
// For a box (VELM4Rectangle); a live-window box only takes the channel codes.
ScriptReply setBrainChannel(VELM4Graphic& box, uint32_t code);
inline uint32_t view(const VELM4Graphic&) { return kViewNormal; }
ScriptReply setView(VELM4Graphic& box, uint32_t code);
uint32_t orientation(const VELM4Graphic& box);
ScriptReply setOrientation(VELM4Graphic& box, uint32_t code);
// A missing or non-numeric argument does nothing.
ScriptReply rotate(VELM4Graphic& box, std::optional<double> byDegrees);

} // namespace boxscripting
} // namespace studio
