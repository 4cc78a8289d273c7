// Ports the velmsolid and velmimage patches share, and the reading of their
// colour ports.
#pragma once

#include "platform/qc/QCPortTable.h"
#include "platform/qc/QCTypes.h"
#include "plugins/solid/MeshColour.h"

#include <QString>

namespace velmsolid {

inline platform::qc::PortSpec dataStringInputPort()
{
    return {"inputVELM4DataString", platform::qc::PortType::String, true, "VELM4 Data String Input",
            platform::qc::Value(QStringLiteral("VELM4 Data String Input")), {}, {}};
}

inline platform::qc::PortSpec fftWindowingPort()
{
    return {"inputFFTwindowing", platform::qc::PortType::Index, true, "FFT Windowing", platform::qc::Value(3u), 4.0,
            {"Rectunguler", "Triangle", "Hamming", "Hanning", "blackman"}};
}

inline platform::qc::PortSpec fftPointPort()
{
    return {"inputFFTpoint", platform::qc::PortType::Index, true, "FFT Point", platform::qc::Value(1u), 6.0,
            {"128 Point FFT", "256 Point FFT", "512 Point FFT", "1024 Point FFT", "2048 Point FFT",
             "4096 Point FFT", "8192 Point FFT"}};
}

// Colour ports hold RGBA; going through toRgba, a short colour is never read past.
inline Rgba rgbaOf(const platform::qc::Color& c)
{
    const float comps[4] = {static_cast<float>(c.red), static_cast<float>(c.green),
                            static_cast<float>(c.blue), static_cast<float>(c.alpha)};
    return toRgba(comps, 4);
}

} // namespace velmsolid
