// The text form of a one-hour four-channel recording (five buffers of 432,000
// samples) against a plain hex encode and decode of the same bytes: the
// property-list writer and reader should cost at most twice the plain loops.
#include "platform/foundation/PropertyList.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>

using platform::foundation::PropertyList;

namespace {

// Measures the property-list writer and parser against hand-written hex loops that encode and
// decode the same 8,640,000 channel bytes. brainNote() builds the tree once, and all four
// benchmarks draw on it. Both directions have a plain counterpart, and every rate is computed from
// dataBytes(), so the bytes-per-second figures compare directly even though the text is larger
// than the data.
constexpr std::size_t kSamples = 432000;

const PropertyList& brainNote()
{
    // Built on the first call and kept for the rest of the process. The fixed starting value 12345
    // gives the same bytes on every run.
    static const PropertyList tree = [] {
        PropertyList::Dictionary d;
        d["VELM4"] = "493";
        PropertyList::Array record;
        for (int i = 0; i < 77; ++i) record.push_back(std::to_string(i * 37));
        d["VELM4data"] = record;
        std::uint32_t x = 12345;
        for (int ch = 0; ch < 5; ++ch) {
            PropertyList::Data bytes(kSamples * 4);
            for (auto& b : bytes) {
                // The unsigned product wraps modulo 2^32. The top byte is taken because the low
                // bits of such a generator repeat quickly: with an odd multiplier and an odd
                // increment, the lowest bit simply alternates. x carries on from one channel to
                // the next, so the buffers differ.
                x = x * 1664525u + 1013904223u;
                b = static_cast<std::uint8_t>(x >> 24);
            }
            d["VELM4dataCH" + std::to_string(ch)] = std::move(bytes);
        }
        return PropertyList(std::move(d));
    }();
    return tree;
}

std::size_t dataBytes()
{
    // Counts binary channel bytes only, 5 * 432,000 * 4, not the hex characters or the small
    // entries.
    return 5 * kSamples * 4;
}

void BM_WriteBrainNote(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text = platform::foundation::propertyListText(brainNote());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dataBytes()));
}
BENCHMARK(BM_WriteBrainNote)->Unit(benchmark::kMillisecond);

void BM_PlainHexEncode(benchmark::State& state)
{
    static const char digits[] = "0123456789abcdef";
    for (auto _ : state) {
        std::ostringstream out;
        std::array<char, 1 << 16> buf;
        std::size_t n = 0;
        for (int ch = 0; ch < 5; ++ch) {
            const auto& bytes = *brainNote().find("VELM4dataCH" + std::to_string(ch))->data();
            for (std::uint8_t b : bytes) {
                // Flushes when the next pair would not fit. The size is even, so this happens at
                // exactly 65,536 characters, one write per 32,768 input bytes.
                if (n + 2 > buf.size()) {
                    out.write(buf.data(), static_cast<std::streamsize>(n));
                    n = 0;
                }
                buf[n++] = digits[b >> 4];
                buf[n++] = digits[b & 15];
            }
        }
        // n carries over between channels, so the tail is written once: 17,280,000 characters
        // leave 44,032 after 263 full buffers.
        out.write(buf.data(), static_cast<std::streamsize>(n));
        std::string text = std::move(out).str();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dataBytes()));
}
BENCHMARK(BM_PlainHexEncode)->Unit(benchmark::kMillisecond);

void BM_ReadBrainNote(benchmark::State& state)
{
    // Written before the loop, so only parsing is timed.
    const std::string text = platform::foundation::propertyListText(brainNote());
    for (auto _ : state) {
        auto tree = platform::foundation::parsePropertyList(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dataBytes()));
}
BENCHMARK(BM_ReadBrainNote)->Unit(benchmark::kMillisecond);

void BM_PlainHexDecode(benchmark::State& state)
{
    std::string hex;
    static const char digits[] = "0123456789abcdef";
    for (int ch = 0; ch < 5; ++ch)
        for (std::uint8_t b : *brainNote().find("VELM4dataCH" + std::to_string(ch))->data()) {
            hex.push_back(digits[b >> 4]);
            hex.push_back(digits[b & 15]);
        }
    // Valid only for 0-9 and lowercase a-f, which is what the digits table produces. For example,
    // "3f" gives 3 << 4 | 15 = 63.
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes(hex.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(value(hex[2 * i]) << 4 | value(hex[2 * i + 1]));
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dataBytes()));
}
BENCHMARK(BM_PlainHexDecode)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
