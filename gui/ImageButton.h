#pragma once
// A picture that works as a button: a click on it, or Enter or Space while it has the
// focus, emits Clicked. Tab and a click give it the focus, which it shows with a frame.

#include <QLabel>

class TImageButton : public QLabel {
    Q_OBJECT
public:
    explicit TImageButton(QWidget* parent);

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
