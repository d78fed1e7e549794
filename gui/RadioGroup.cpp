/*
 * Builds a captioned group box of stacked radio buttons whose ids in a QButtonGroup equal their
 * positions in items, so ItemIndex and Item work in list positions.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), Buttons(new QButtonGroup(this))
{
    // Named for screen readers by its caption.
    setAccessibleName(caption);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        Buttons->addButton(button, i);
        layout->addWidget(button);
    }
    // With no items nothing is checked, and ItemIndex gives -1.
    if (auto* first = Buttons->button(0))
        first->setChecked(true);
}

int TRadioGroup::ItemIndex() const
{
    return Buttons->checkedId();
}

QRadioButton* TRadioGroup::Item(int index) const
{
    return qobject_cast<QRadioButton*>(Buttons->button(index));
}
