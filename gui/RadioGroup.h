#pragma once
// A captioned group of radio buttons, one below the other; exactly one is selected.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    int ItemIndex() const;
    QRadioButton* Item(int index) const;

private:
    QButtonGroup* Buttons;
};
