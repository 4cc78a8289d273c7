// Process-wide settings a test changes, put back as they were when it ends,
// so that the tests after it in the same program start where a fresh
// process does.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

namespace velm4test {

class KeptValues {
public:
    template <class... V>
    explicit KeptValues(V&... values)
    {
        (keep(values), ...);
    }
    ~KeptValues()
    {
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it)
            (*it)();
    }
    KeptValues(const KeptValues&) = delete;
    KeptValues& operator=(const KeptValues&) = delete;

private:
    template <class T>
    void keep(std::atomic<T>& v)
    {
        undo_.push_back([&v, was = v.load()] { v = was; });
    }
    template <class T>
    void keep(T& v)
    {
        undo_.push_back([&v, was = v] { v = was; });
    }
    std::vector<std::function<void()>> undo_;
};

} // namespace velm4test
