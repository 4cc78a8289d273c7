// Test helpers: a private device folder, and entries made in one by hand.
#pragma once

#include "platform/serial/SerialPorts.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

namespace velmtest {

// A folder of its own under the temporary folder, the one the serial layer
// lists while it lives; removed with what it holds.
struct DeviceFolder {
    std::string path;
    DeviceFolder()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "velm-acq-XXXXXX").string();
        if (::mkdtemp(templ.data()))
            path = templ;
        platform::serial::setDeviceDir(path);
    }
    ~DeviceFolder()
    {
        platform::serial::setDeviceDir("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// Entries made by hand beside the devices in a device folder, named as
// devices are: a plain file, and a link to target (by default a node that
// is not there). False when it could not be made.
inline bool putPlainFile(const std::string& dir, const std::string& name)
{
    return static_cast<bool>(std::ofstream(dir + "/" + name) << "not a device\n");
}
inline bool putLink(const std::string& dir, const std::string& name, const std::string& target = "/dev/ttyUSB-gone")
{
    return ::symlink(target.c_str(), (dir + "/" + name).c_str()) == 0;
}

} // namespace velmtest
