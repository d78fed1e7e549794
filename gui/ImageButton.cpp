#include "ImageButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TImageButton::TImageButton(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TImageButton::mousePressEvent(QMouseEvent* event)
{
    // Taken, so that the release comes here too.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        QLabel::mousePressEvent(event);
}

void TImageButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that leaves the picture before its release is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
    else
        QLabel::mouseReleaseEvent(event);
}

void TImageButton::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            emit Clicked();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}

void TImageButton::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    // Shown when the style shows the focus of the other controls: once the keyboard has moved it.
    if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    // The highlight with a light line inside it stands out on dark and light parts of a picture.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1));
    painter.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
}
