// The bundle's one exported entry point.
#include "platform/qc/QCBundle.h"
#include "plugins/image/VelmImagePlugIn.h"

VELM4_BUNDLE("velmimage", velmimage::VelmImagePlugIn)
