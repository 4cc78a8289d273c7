// One listing of a device folder with one pseudo-terminal beside 0, 1000 and
// 10 000 plain files named like adapters, and the text that says what was
// passed over: Port ON lists the folder a few times, so a listing of 10 000
// names should stay well under a tenth of a second.
#include "platform/serial/SerialPorts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

void BM_ListingWithPassedOverNames(benchmark::State& state)
{
    namespace serial = platform::serial;
    std::string tmpl = (std::filesystem::temp_directory_path() / "velm4-bench-list-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        state.SkipWithError("no folder");
        return;
    }
    const std::string dir = tmpl;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 ||
        ::symlink(::ptsname(master), (dir + "/cu.usbserial-pty").c_str()) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    for (long i = 0; i < state.range(0); ++i)
        ::close(::open((dir + "/cu.usbserial-" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0600));
    serial::setDeviceDir(dir);
    size_t textSize = 0;
    for (auto _ : state) {
        std::vector<serial::PassedOver> passed;
        const auto devices = serial::calloutDevices(&passed);
        const std::string text = serial::passedOverText(passed);
        benchmark::DoNotOptimize(devices.data());
        textSize = text.size();
    }
    state.counters["status_chars"] = static_cast<double>(textSize);
    serial::setDeviceDir("");
    ::close(master);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ListingWithPassedOverNames)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
