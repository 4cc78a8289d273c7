// The analyzer's listener to the level notification: subscribed to every
// symbol once at start-up (the listener worker thread), for the life of the
// process.
#pragma once

namespace studio {

class NQObserver {
public:
    static NQObserver& sharedNQObserver();
    void addVelm(int ignored = 0);
    void removeVelm(int ignored = 0);
    ~NQObserver();

    NQObserver(const NQObserver&) = delete;
    NQObserver& operator=(const NQObserver&) = delete;

private:
    NQObserver() = default;
};

} // namespace studio
