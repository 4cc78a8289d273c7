/*
 * Decides whether a peer address is allowed, first from a set kept in memory for this run and then
 * from a text file. Addresses are brought to one dotted IPv4 form before they are stored or
 * compared, so different spellings of one address match. The mutex guards the set only, not the
 * file.
 */
#include "studio/outputs/Networking/PhoneLinkPeers.h"

#include "platform/foundation/Paths.h"
#include "platform/foundation/SafeWrite.h"

#include <QHostAddress>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include <unistd.h>

namespace studio {
namespace {

std::mutex mutex;
std::set<std::string> sessionPeers;

// Dotted IPv4 text of an address, also when it came IPv4-mapped; empty otherwise.
std::string normalised(const std::string& text)
{
    QHostAddress a(QString::fromStdString(text));
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4).toString().toStdString() : std::string();
}

} // namespace

std::string phoneLinkPeersPath()
{
    return (std::filesystem::path(platform::foundation::preferencesDir()) / "phone-link-peers").string();
}

bool phonePeerAllowed(const std::string& address)
{
    const std::string a = normalised(address);
    if (a.empty())
        return false;
    {
        std::lock_guard lock(mutex);
        if (sessionPeers.count(a))
            return true;
    }
    // The file is read anew on each lookup that gets this far, so an edited list counts without a
    // restart.
    std::ifstream in(phoneLinkPeersPath());
    std::string line;
    while (std::getline(in, line)) {
        const auto b = line.find_first_not_of(" \t\r");
        const auto e = line.find_last_not_of(" \t\r");
        // Blank lines are skipped, and text that is no address normalises to empty, which cannot
        // equal the non-empty a.
        if (b != std::string::npos && normalised(line.substr(b, e - b + 1)) == a)
            return true;
    }
    return false;
}

void allowPhonePeerForSession(const std::string& address)
{
    const std::string a = normalised(address);
    if (a.empty())
        return;
    std::lock_guard lock(mutex);
    sessionPeers.insert(a);
}

bool allowPhonePeerAlways(const std::string& address)
{
    const std::string a = normalised(address);
    if (a.empty())
        return false;
    // Called before this function takes any lock, as the mutex is not recursive. The allowance for
    // this run stands even if the file cannot be written.
    allowPhonePeerForSession(a);
    std::error_code ec;
    std::filesystem::create_directories(platform::foundation::preferencesDir(), ec);
    // Appended in place, never through a link at the name.
    const int fd = platform::foundation::openForAppendNoFollow(phoneLinkPeersPath());
    if (fd < 0)
        return false;
    const std::string line = a + '\n';
    const bool whole = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
    // close comes first in the test so that the descriptor is released after a short write too.
    return ::close(fd) == 0 && whole;
}

void forgetSessionPhonePeers()
{
    std::lock_guard lock(mutex);
    sessionPeers.clear();
}

} // namespace studio
