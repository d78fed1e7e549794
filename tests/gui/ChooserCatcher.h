#pragma once
// Records and answers the file choosers a piece of code opens (they are modal: a timer
// finds them). The tests drive Qt's own dialog, whatever desktop they run on.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <QtTest>

struct TCaughtChooser {
    QString title;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QStringList nameFilters;
    QString folder;             // where it starts
    bool modal = false;
    bool desktopDialog = false;  // the desktop's own dialog is allowed where there is one
};

class TChooserCatcher : public QObject {
public:
    // typed: what the user types as the file name before Open; none: the user cancels.
    explicit TChooserCatcher(QString typed = {}) : TChooserCatcher(QStringList{typed}) {}
    // One answer a chooser, in turn; the user cancels those after the last.
    explicit TChooserCatcher(QStringList typed) : Typed(std::move(typed))
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        connect(&Timer, &QTimer::timeout, this, [this] { AnswerActiveChooser(); });
        Timer.start(20);
    }

    QList<TCaughtChooser> Choosers;
    QStringList Typed;
    // Unless empty, a chooser is recorded at once but answered only once this holds.
    std::function<bool()> AnswerWhen;

private:
    void AnswerActiveChooser()
    {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible())
            return;
        // Still open after the answer (a name it did not take): the user gives up.
        if (chooser == Answered) {
            chooser->reject();
            return;
        }
        if (chooser != Recorded) {
            Recorded = chooser;
            Choosers.append({chooser->windowTitle(), chooser->fileMode(), chooser->nameFilters(),
                             chooser->directory().absolutePath(), chooser->isModal(),
                             !chooser->testOption(QFileDialog::DontUseNativeDialog)});
        }
        if (AnswerWhen && !AnswerWhen())
            return;
        Answered = chooser;
        const QString typed = Typed.isEmpty() ? QString() : Typed.takeFirst();
        if (typed.isEmpty()) {
            chooser->reject();
            return;
        }
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
    }

    QPointer<QFileDialog> Recorded;
    QPointer<QFileDialog> Answered;
    QTimer Timer;
};
