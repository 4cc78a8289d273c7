// The sending station of the relay test, in a process of its own (the sample
// store is one per process). Records a known signal, then for each position
// read from standard input uploads the live block through the Internet pane's
// upload ticks and prints "SENT <position>" (or "FAILED <position>").
// Usage: net_relay_sender FTP-FOLDER-URL USER; the first input line is the
// password (kept off the command line).
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>

#include "NQSerialFFT/NQFTPTransfer.h"
#include "NQSerialFFT/NQSerialPort.h"
#include "NQSerialFFT/SetInternet.h"
#include "NQSerialFFT/WebLiveBlock.h"
#include "platform/net/PasswordStore.h"
#include "tests/platform/net/RelaySignal.h"
#include "tests/servers/ServerProcess.h"

using namespace studio;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    velm4test::clearProxyEnvironment();
    velm4test::usePrivateRuntimeDir();
    platform::net::PasswordStore::shared().setBackend(nullptr); // never the machine's keyring
    std::string password;
    if (!std::getline(std::cin, password)) return 2;

    auto& store = NQSerialPort::sharedNQSerialPort();
    store.initMalloc(432000);
    store.recCleare();
    for (int i = 0; i <= 100000; ++i) {
        store.putIntToBuffer(1, i, velm4test::relaySample(1, i));
        store.putIntToBuffer(2, i, velm4test::relaySample(2, i));
    }

    SetInternet pane;
    pane.sendUploadFTPaddressText(argv[1]);
    pane.sendusernameText(argv[2]);
    pane.sendpasswordText(password);
    pane.sendupStreamNameText("VELM4up.txt");
    pane.setPlainFTP(1); // the test server has no TLS
    pane.setUploadStart(1);

    std::string line;
    while (std::getline(std::cin, line)) {
        int p = std::atoi(line.c_str());
        // The recorder's upload mirror: the last 1000 samples up to p.
        {
            std::lock_guard<std::mutex> lock(uploadMirrorMutex);
            for (int i = 0; i < 1000; ++i) {
                bufferLX[i] = mirrorByteOfSample(store.getIntFromBuffer(1, p - 999 + i));
                bufferRX[i] = mirrorByteOfSample(store.getIntFromBuffer(2, p - 999 + i));
            }
        }
        ploop = p;
        // First tick starts the upload, the second shows how it went.
        bool ok = true;
        for (int tick = 0; tick < 2 && ok; ++tick) {
            pane.uploadProcess();
            ok = waitFTPTransfersIdle(std::chrono::seconds(20));
        }
        auto c = pane.controls();
        ok = ok && c.upload == 1 && c.uploadTimePoint == p;
        std::cout << (ok ? "SENT " : "FAILED ") << p << std::endl;
    }
    pane.setUploadStart(0);
    waitFTPTransfersIdle(std::chrono::seconds(20));
    return 0;
}
