// The poster of levels (the publisher's entry to the level notification).
#pragma once

#include <string>

namespace studio {

class NQvelm {
public:
    static NQvelm& sharedNQvelm();
    void sendNotificationX(const std::string& symbol, double level);

private:
    NQvelm() = default;
};

} // namespace studio
