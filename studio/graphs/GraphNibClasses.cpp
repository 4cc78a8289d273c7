// The classes the graph windows' nibs name.
#include "platform/appkit/ColorWell.h"
#include "studio/graphs/NQ2DBarGraphController.h"
#include "studio/graphs/NQ2DBarGraphView.h"
#include "studio/graphs/NQRawwaveGraphController.h"
#include "studio/graphs/NQRawwaveGraphView.h"

namespace studio {

// The names are plain strings that the compiler cannot check against the classes, so a renamed
// class must still be registered under the name its nib uses.
void registerGraphNibClasses()
{
    namespace appkit = platform::appkit;
    appkit::registerNibClass<NQ2DBarGraphView>("NQ2DBarGraphView");
    appkit::registerNibClass<NQRawwaveGraphView>("NQRawwaveGraphView");
    // Controllers bring their own factory, which returns the new object as a QObject; the views
    // leave construction to the template.
    appkit::registerNibClass("NQ2DBarGraphController",
                             [](QWidget* parent) -> QObject* { return new NQ2DBarGraphController(parent); });
    appkit::registerNibClass("NQRawwaveGraphController",
                             [](QWidget* parent) -> QObject* { return new NQRawwaveGraphController(parent); });
    appkit::registerNibClass<appkit::ColorWell>("ColorWell");
}

} // namespace studio
