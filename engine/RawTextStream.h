// The raw device text as it was read, block by block, for the patches that
// publish it on their data-string output. Each publisher keeps its own place
// and takes every block read since its last publication, in order, so a
// patch fed by the string sees every sample however seldom frames come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class RawTextStream {
public:
    // Bytes kept: about half a minute of a 120-sample device. A publisher that
    // stops executing finds the newest blocks when it comes back, and what a
    // publication carries stays cheap to copy and to parse.
    static constexpr std::size_t kKeptBytes = 65536;

    // A block as read, kept as its C text (a publication is read as one); the
    // oldest blocks go once more than kKeptBytes are kept. Any thread.
    void append(const char* bytes, std::size_t n);
    // The blocks appended after `place`, joined in order, and `place` moved
    // past them; nothing when none came. A place whose blocks are gone takes
    // the oldest kept.
    std::optional<std::string> takeSince(std::uint64_t& place) const;
    // The place after the last block appended.
    std::uint64_t end() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<std::string> blocks_;
    std::uint64_t first_ = 0; // place of blocks_.front()
    std::size_t bytes_ = 0;
};

// A publication on a data-string output: the device text as a C text, then a
// zero byte and the publication's number. A reader parses the C text, so what
// it parses is the device text alone; the number makes each publication
// differ from the one before even when the device sent the same bytes twice
// (a flat signal), so a reader takes every publication once.
std::string dataStringPublication(std::string_view deviceText, std::uint64_t number);
// The C text of a data string: up to its first zero byte.
std::string_view dataStringText(std::string_view published);

// One patch's data-string output over a stream: each publication carries
// every line read since the one before, and is numbered. A line the device
// had not finished when the publication was due waits for the next one: a
// reader parses each publication by itself, and would lose a record cut in
// two.
class DataStringPublisher {
public:
    explicit DataStringPublisher(const RawTextStream& stream) : stream_(stream) {}
    // The next publication when lines came since the last one; nothing
    // otherwise (the output keeps what it shows).
    std::optional<std::string> next();

private:
    const RawTextStream& stream_;
    std::uint64_t place_ = 0;
    std::uint64_t number_ = 0;
    std::string unfinished_;
};

} // namespace engine
