// The bundle's one exported entry point.
#include "platform/qc/QCBundle.h"
#include "plugins/solid/VelmSolidPlugIn.h"

VELM4_BUNDLE("velmsolid", velmsolid::VelmSolidPlugIn)
