#include "studio/waterfall/WaterfallControllerParts.h"

#include "NQSerialFFT/TypeTextHere.h"
#include "platform/appkit/Controls.h"

#include <QComboBox>
#include <QWidget>

namespace studio {

namespace appkit = platform::appkit;

void showIfThere(QWidget* w, bool on)
{
    if (w)
        w->setVisible(on);
}

void fillPopup(QComboBox* popup, const QStringList& titles)
{
    if (!popup)
        return;
    appkit::removeAllItems(popup);
    for (const QString& t : titles)
        appkit::addItemWithTitle(popup, t);
}

void fillSpeedPopup(QComboBox* popup)
{
    if (!popup)
        return;
    fillPopup(popup, {"X 0.25", "X 0.5", "X 1", "X 1.25", "X 1.67", "X 2", "X 2.5", "X 5", "X 10", "X 20"});
    appkit::selectItemAtIndex(popup, tlongE.load());
}

void fillViewPopup(QComboBox* popup)
{
    fillPopup(popup, {"Normal View", "Full View", "Alpha 1.0", "Alpha 0.8", "Alpha 0.6", "Alpha 0.4", "Alpha 0.2",
                      "Alpha Animation 1.0 .. 0.0", "Alpha Animation 1.0 .. 0.2", "Alpha Animation 0.8 .. 0.4"});
}

} // namespace studio
