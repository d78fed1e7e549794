#pragma once
// The caption of a radio group's selected item; empty when none is selected.

#include "RadioGroup.h"

#include <QRadioButton>

inline QString SelectedText(const TRadioGroup& group)
{
    const QRadioButton* item = group.Item(group.ItemIndex());
    return item ? item->text() : QString();
}
