#pragma once
// Records and closes the message boxes a piece of code shows (they are modal: a timer finds them).

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <functional>

struct TCaughtBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool wordWrap = false;
    QRect frame;
    QString okText;  // the OK button's text, as Qt's translation has it
};

class TBoxCatcher : public QObject {
public:
    TBoxCatcher()
    {
        connect(&Timer, &QTimer::timeout, this, [this] { CloseActiveBox(); });
        Timer.start(20);
    }

    QList<TCaughtBox> Boxes;
    // Boxes that ask (titled "Tovrane"), answered by the button of each text of
    // Answers in turn, and "替换" (replace) once there are none left.
    QList<TCaughtBox> Questions;
    QStringList Answers;
    // While set, a box that is no question is recorded and left open; OnHeld
    // runs once it is (the code that showed it is waiting in it), and may clear Hold.
    bool Hold = false;
    std::function<void()> OnHeld;

private:
    void CloseActiveBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        TCaughtBox caught{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), false, box->frameGeometry(), {}};
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            caught.wordWrap = label->wordWrap();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            caught.okText = ok->text();
        if (box->icon() == QMessageBox::Question) {
            Questions.append(caught);
            const QString answer = Answers.isEmpty() ? QStringLiteral("替换") : Answers.takeFirst();
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == answer) {
                    button->click();
                    return;
                }
            }
            box->done(0);
            return;
        }
        if (box != Held)
            Boxes.append(caught);
        if (Hold) {
            if (box != Held) {
                Held = box;
                if (OnHeld)
                    OnHeld();
            }
            return;
        }
        Held = nullptr;
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->done(0);
    }

    QTimer Timer;
    // The box recorded and left open.
    QMessageBox* Held = nullptr;
};
