// A hand on a window's controls: each emits the signal the control's action
// is connected to, as clicking, choosing or typing and Return would.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QString>

#include <gtest/gtest.h>

namespace controlactions {

inline void click(QAbstractButton* b)
{
    ASSERT_TRUE(b);
    b->click();
}

inline void choose(QComboBox* popup, int index)
{
    ASSERT_TRUE(popup);
    popup->setCurrentIndex(index);
    emit popup->activated(index);
}

inline void type(QLineEdit* field, const QString& text)
{
    ASSERT_TRUE(field);
    field->setText(text);
    emit field->editingFinished();
}

} // namespace controlactions
