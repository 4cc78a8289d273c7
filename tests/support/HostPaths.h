// Where the tests find velmhost and the programs beside it, the bundles of
// the build and the studio's composition.
#pragma once

#include <QString>

namespace velmtest {

inline const QString kBin = QStringLiteral(VELM4_BINARY_DIR "/bin/");
inline const QString kPlugins = QStringLiteral(VELM4_BINARY_DIR "/plugins/");
inline const QString kComposition = QStringLiteral(VELM4_SOURCE_DIR "/host/compositions/studio.json");

} // namespace velmtest
