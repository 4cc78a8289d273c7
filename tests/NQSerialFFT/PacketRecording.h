// Test helper: the state of a fresh recording from a packet device, as the
// acquisition tests start from: an empty store of `samples`, recording, not
// paused, no loop, ports allowed, and no partly read or decoded batch.
#pragma once

#include "NQSerialFFT/NQSerialPort.h"

namespace velmtest {

inline void startPacketRecording(studio::NQSerialPort& store, long samples)
{
    studio::SelectDevice = studio::DevicePacket;
    studio::oldBluetooth = 0;
    studio::setNoPortAccess = 0;

    store.initMalloc(samples);
    store.recCleare();
    studio::ploop = 0;
    studio::ploopStart = 0;
    studio::setPauseX = 0;
    studio::setRecModeX = 1;
    studio::setLoopModeX = 0;

    store.resetDecoderCarry();
    studio::onBuffer = 0;
    studio::k = 0;
    studio::bufferBluetoothPoint = 0;
}

} // namespace velmtest
