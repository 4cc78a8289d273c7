/*
 * Runs a server thread that calls putToData once for each request, and shows the about panel.
 * Requests are counted in pendingSlow_ under mutex_, so several arriving during one decode are all
 * served. init starts the thread, serve publishes transferServer_ as the sign that it is ready,
 * and stop lets it finish the counted requests before joining it.
 */
#include "NQSerialFFT/NQController.h"

#include "NQSerialFFT/NQSerialPort.h"
#include "platform/appkit/Window.h"

#include <QGuiApplication>
#include <QScreen>

namespace studio {

void NQTransferServer::slowTransfer() { NQSerialPort::sharedNQSerialPort().putToData(); }

NQController& NQController::sharedNQController()
{
    // Never deleted, so no destructor meets a thread that is still joinable, which would terminate
    // the process.
    static NQController* controller = [] {
        auto* c = new NQController;  // lives for the process
        c->init();
        return c;
    }();
    return *controller;
}

QWidget* NQController::showAboutPanel()
{
    if (!infoPanel)
        infoPanel = platform::appkit::loadNibNamed(QStringLiteral("InfoPanel"), this);
    if (!infoPanel)
        return nullptr;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = infoPanel->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        infoPanel->move(frame.topLeft());
    }
    platform::appkit::showWindow(infoPanel);
    infoPanel->raise();
    infoPanel->activateWindow();
    return infoPanel;
}

void NQController::init()
{
    std::lock_guard lock(mutex_);
    if (started_)
        return;
    started_ = true;
    stopping_ = false;
    pendingSlow_ = 0;
    thread_ = std::thread([this] { serve(); });
}

void NQController::serve()
{
    transferServer_ = &server_;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || pendingSlow_ > 0; });
        // A batch handed over before the stop is still decoded.
        if (pendingSlow_ == 0)
            break;
        --pendingSlow_;
        // Decoding runs unlocked, so the sending thread can post further requests without waiting
        // for it.
        lock.unlock();
        server_.slowTransfer();
        lock.lock();
    }
    transferServer_ = nullptr;
}

void NQController::doSomethingSlow(int)
{
    if (!transferServer_.load())
        return;
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        ++pendingSlow_;
    }
    wake_.notify_one();
}

void NQController::doSomethingSlower(int) {}

void NQController::stop()
{
    std::thread t;
    {
        std::lock_guard lock(mutex_);
        if (!started_)
            return;
        stopping_ = true;
        // The thread is moved out and joined without the lock, because serve needs mutex_ to wake
        // up and leave.
        t = std::move(thread_);
    }
    wake_.notify_all();
    if (t.joinable())
        t.join();
    std::lock_guard lock(mutex_);
    started_ = false;
    transferServer_ = nullptr;
}

} // namespace studio
