// The menu controller's window openers: set the window's front flag, then
// load its nib (the window's controller reads the flag when it wakes).
#include "studio/shell/NQAppController.h"

#include "platform/appkit/Nib.h"

namespace studio {

std::atomic<int> showNQRawwaveGraphFront{0};
std::atomic<int> showNQ2DBarGarphFront{0};

namespace {

void openGraphWindow(std::atomic<int>& frontFlag, int front, const char* nib)
{
    frontFlag = front;
    platform::appkit::loadNibNamed(QString::fromLatin1(nib), nullptr);
}

} // namespace

void NQAppController::showNQRawwaveGraph(int) { openGraphWindow(studio::showNQRawwaveGraphFront, 0, "NQRawwaveGraph"); }
void NQAppController::showNQRawwaveGraphFront(int) { openGraphWindow(studio::showNQRawwaveGraphFront, 1, "NQRawwaveGraph"); }
void NQAppController::showNQ2DBarGarph(int) { openGraphWindow(studio::showNQ2DBarGarphFront, 0, "NQ2DBarGraph"); }
void NQAppController::showNQ2DBarGarphFront(int) { openGraphWindow(studio::showNQ2DBarGarphFront, 1, "NQ2DBarGraph"); }

} // namespace studio
