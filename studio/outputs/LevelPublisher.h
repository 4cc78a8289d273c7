// The level publisher's tick: the peak voltages and frequencies of CH1..CH4
// and the count and frequency of every chosen brain switch of every data
// source go out as levels (VelmNotification), each symbol only when its value
// differs from the value last sent under that symbol. The publish worker
// thread runs it at the publishing window's rate while the transport runs.
#pragma once

#include <atomic>
#include <functional>
#include <string>

namespace studio {

// One tick (nothing while PublishAllX is 0).
void needupdateNotification();

// What a tick sends and asks: the poster and the evaluation request (by
// default NQvelm and the shared BS mix view); tests and the benchmark look
// at them through these counters.
struct LevelPublisherStats {
    std::atomic<long> levelsSent{0};
    std::atomic<long> evaluationRequests{0};
};
LevelPublisherStats& levelPublisherStats();

// "BS%dV%d" / "BS%dF%d" of switch n and source s.
std::string switchSymbol(int n, int source, bool frequency);
// Whether a value is to be sent against the last one sent under its symbol:
// any difference, where NaN counts as equal to NaN (so it goes out once).
bool levelChanged(float value, float lastSent);

} // namespace studio
