// Hand-over of packet-device batches to their own decoding thread.
//
// The serial-read thread posts "needUpdateDataBuffer" (whose observer decodes
// the batch at once) and then sends doSomethingSlow, which asks the server
// thread to decode the batch too if it is still waiting. A batch is decoded
// at most once: putToData takes the waiting flag with an atomic exchange.
#pragma once

#include "platform/appkit/Nib.h"

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace studio {

class NQTransferServer {
public:
    // Decodes the waiting batch, if any (on the server thread).
    void slowTransfer();
    void slowerTransfer() {}
    std::atomic<long> transferCount{0};
};

class NQController : public platform::appkit::NibObject {
public:
    // Created and started (init) on first use.
    static NQController& sharedNQController();

    // Starts the server thread once per process; later calls change nothing.
    void init();
    // One-way requests to the server thread; before it is ready they do nothing.
    void doSomethingSlow(int sender = 1);
    void doSomethingSlower(int sender = 1);
    void outputString(int) {}
    // The about panel (nib "InfoPanel"), loaded once, centred and brought to
    // front; nullptr when the nib fails (main thread).
    QWidget* showAboutPanel();
    // Stops the server thread (bundle unload, tests); init starts it again.
    void stop();
    bool serverReady() const { return transferServer_.load() != nullptr; }

    NQController(const NQController&) = delete;
    NQController& operator=(const NQController&) = delete;

private:
    NQController() = default;
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    bool started_ = false;
    bool stopping_ = false;
    long pendingSlow_ = 0;
    NQTransferServer server_;
    std::atomic<NQTransferServer*> transferServer_{nullptr};
    QPointer<QWidget> infoPanel;
};

} // namespace studio
