#pragma once
// The phone link's window as the menu opens it, with its controller.
#include "platform/appkit/Nib.h"
#include "studio/outputs/Networking/NQSoundControllerX.h"

#include <gtest/gtest.h>

#include <QWidget>

inline void loadPhoneLinkWindow(QWidget*& window, studio::NQSoundControllerX*& link)
{
    window = platform::appkit::loadNibNamed(QStringLiteral("NQDrawerSoundX"), nullptr);
    ASSERT_NE(window, nullptr);
    for (QObject* o : window->children())
        if (auto* c = dynamic_cast<studio::NQSoundControllerX*>(o))
            link = c;
    ASSERT_NE(link, nullptr);
}
