// Splits work on a picture's rows over a few threads.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace studio {

// Runs f(first, end) over bands of rows on a few threads and returns when all
// are done. Each row is computed as on one thread, so results do not depend
// on the split; small pictures stay on the calling thread.
template <typename F>
void forRowBands(int rows, const F& f)
{
    constexpr int kMinRows = 64, kMaxThreads = 4;
    const int hw = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int n = std::clamp(rows / kMinRows, 1, std::min(kMaxThreads, hw));
    if (n == 1) {
        f(0, rows);
        return;
    }
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(n - 1));
    for (int i = 1; i < n; ++i)
        workers.emplace_back([&f, rows, n, i] { f(rows * i / n, rows * (i + 1) / n); });
    f(0, rows / n);
    for (std::thread& t : workers)
        t.join();
}

} // namespace studio
