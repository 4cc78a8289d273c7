/*
 * Keeps a bounded queue of text blocks under one mutex and numbers the blocks in a running count,
 * so each reader follows the queue with its own place. A publisher adds the new blocks to its
 * unfinished tail, cuts after the last carriage return, and sends the whole lines with a zero byte
 * and a number behind them.
 */
#include "engine/RawTextStream.h"

#include <algorithm>

namespace engine {

void RawTextStream::append(const char* bytes, std::size_t n)
{
    if (!bytes)
        return;
    // A block that starts with a zero byte becomes empty here and takes no place.
    n = dataStringText(std::string_view(bytes, n)).size();
    if (n == 0)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    blocks_.emplace_back(bytes, n);
    bytes_ += n;
    // The newest block stays even if it alone exceeds the bound. Counting up first_ keeps the
    // places of the remaining blocks unchanged.
    while (bytes_ > kKeptBytes && blocks_.size() > 1) {
        bytes_ -= blocks_.front().size();
        blocks_.pop_front();
        ++first_;
    }
}

std::optional<std::string> RawTextStream::takeSince(std::uint64_t& place) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const std::uint64_t end = first_ + blocks_.size();
    if (place >= end) {
        place = std::min(place, end);
        return std::nullopt;
    }
    std::string joined;
    for (std::uint64_t at = std::max(place, first_); at < end; ++at)
        joined += blocks_[static_cast<std::size_t>(at - first_)];
    place = end;
    return joined;
}

std::uint64_t RawTextStream::end() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return first_ + blocks_.size();
}

void RawTextStream::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // end() stays the same, so a reader skips the cleared blocks and still gets the next one
    // appended.
    first_ += blocks_.size();
    blocks_.clear();
    bytes_ = 0;
}

std::string dataStringPublication(std::string_view deviceText, std::uint64_t number)
{
    std::string out(dataStringText(deviceText));
    out += '\0';
    out += std::to_string(number);
    return out;
}

std::optional<std::string> DataStringPublisher::next()
{
    if (std::optional<std::string> text = stream_.takeSince(place_))
        unfinished_ += *text;
    // With "1\r2\r3" held, "1\r2\r" goes out and "3" waits.
    const std::size_t end = unfinished_.rfind('\r');
    if (end == std::string::npos) {
        // No line end: a record on its way, or, past the bound, no text.
        if (unfinished_.size() > RawTextStream::kKeptBytes)
            unfinished_.clear();
        return std::nullopt;
    }
    const std::string lines = unfinished_.substr(0, end + 1);
    unfinished_.erase(0, end + 1);
    return dataStringPublication(lines, ++number_);
}

std::string_view dataStringText(std::string_view published)
{
    return published.substr(0, std::min(published.find('\0'), published.size()));
}

} // namespace engine
