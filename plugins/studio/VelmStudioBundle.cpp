// The bundle's one exported entry point.
#include "platform/qc/QCBundle.h"
#include "studio/shell/VelmStudioPlugIn.h"

VELM4_BUNDLE("velmstudio", studio::VelmStudioPlugIn)
