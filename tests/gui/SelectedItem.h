#pragma once
// The caption of a radio group's selected item; empty when none is selected. And a
// click on an item, as the user's.

#include "RadioGroup.h"

#include <QRadioButton>
#include <QtTest>

inline QString SelectedText(const TRadioGroup& group)
{
    const QRadioButton* item = group.Item(group.ItemIndex());
    return item ? item->text() : QString();
}

// A click on the item's button, which selects it.
inline void Select(TRadioGroup& group, int index)
{
    QRadioButton* item = group.Item(index);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
    QCOMPARE(group.ItemIndex(), index);
}
