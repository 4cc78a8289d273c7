// Which phones may drive the analyzer: addresses the user allowed for this
// run, and the allow-list file "phone-link-peers" in the preferences folder
// (one IPv4 address per line) that "Always allow" appends to.
#pragma once

#include <string>

namespace studio {

std::string phoneLinkPeersPath();
// Allowed for this run or listed in the file.
bool phonePeerAllowed(const std::string& address);
void allowPhonePeerForSession(const std::string& address);
// Adds the address to the file (and to this run); false when it cannot be written.
bool allowPhonePeerAlways(const std::string& address);
// Forgets the run's allowances (tests).
void forgetSessionPhonePeers();

} // namespace studio
