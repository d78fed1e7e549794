#pragma once
// Records and closes the message boxes a piece of code shows (a timer finds them: the
// modal one, or one shown without modality while another program is active).

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>
#include <functional>

struct TCaughtBox {
    QString title;
    QString text;  // the whole report: the heading, then a scrolling area's text, if any
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool wordWrap = false;
    QRect frame;
    QString okText;  // the OK button's text, as Qt's translation has it
    bool scrolls = false;  // the entries are in a scrolling text area
    bool modal = false;
};

// The box shown now: the modal one, or else a visible one without modality.
inline QMessageBox* ShownBox()
{
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
        return box;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// A button's text without its shortcut mark: "跳过(&S)" is "跳过", "&Yes" is "Yes".
inline QString ButtonCaption(const QAbstractButton& button)
{
    static const QRegularExpression mark(QStringLiteral("\\(&.\\)$|&(?=.)"));
    return button.text().remove(mark);
}

// The entries of a long report, which ShowReport puts below the heading; null when there are none.
inline QPlainTextEdit* EntriesArea(QMessageBox* box)
{
    return box->findChild<QPlainTextEdit*>(QStringLiteral("ReportEntries"));
}

class TBoxCatcher : public QObject {
public:
    TBoxCatcher()
    {
        connect(&Timer, &QTimer::timeout, this, [this] { CloseActiveBox(); });
        Timer.start(20);
    }

    QList<TCaughtBox> Boxes;
    // Boxes that ask (titled "Tovrane"), answered by the button of each text of
    // Answers in turn (its caption without the shortcut mark), and "替换" (replace)
    // once there are none left.
    QList<TCaughtBox> Questions;
    QStringList Answers;
    // While set, a box that is no question is recorded and left open; OnHeld
    // runs once it is (the code that showed it is waiting in it), and may clear Hold.
    bool Hold = false;
    std::function<void()> OnHeld;

private:
    void CloseActiveBox()
    {
        QMessageBox* box = ShownBox();
        if (!box || !box->isVisible())
            return;
        TCaughtBox caught{box->windowTitle(), box->text(), box->icon(), box->standardButtons(), false, box->frameGeometry(), {}};
        caught.modal = box->isModal();
        if (QPlainTextEdit* area = EntriesArea(box)) {
            // The report's lines end in CR; the area gives them back ending in LF.
            caught.text += QLatin1Char('\r') + area->toPlainText().replace(QLatin1Char('\n'), QLatin1Char('\r'));
            caught.scrolls = true;
        }
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            caught.wordWrap = label->wordWrap();
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            caught.okText = ok->text();
        if (box->icon() == QMessageBox::Question) {
            Questions.append(caught);
            const QString answer = Answers.isEmpty() ? QStringLiteral("替换") : Answers.takeFirst();
            for (QAbstractButton* button : box->buttons()) {
                if (ButtonCaption(*button) == answer) {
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
