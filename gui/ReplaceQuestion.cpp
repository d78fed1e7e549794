/*
 * Builds a question box over the names of the existing MP4s and maps its three buttons to
 * TReplaceAnswer. It runs the box through ExecDialog, so that the box can leave the keyboard with
 * another program.
 */
#include "ReplaceQuestion.h"

#include "ElideNames.h"
#include "FormFont.h"
#include "QuietDialog.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

namespace {

// At most this many names are listed; more names add a line "…".
constexpr int SHOWN_NAMES = 5;
// A long name is elided in its middle to this width.
constexpr int NAME_WIDTH = 300;

QString Tr(const char* text, int n = -1)
{
    return QCoreApplication::translate("ReplaceQuestion", text, nullptr, n);
}

}  // namespace

TReplaceAnswer AskReplace(QWidget* owner, const QStringList& mp4Names, bool takeFocus)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tovrane"), QString(), QMessageBox::NoButton, owner);
    box.setFont(FormFont());
    // Plain text, so that a file name is never read as markup.
    box.setTextFormat(Qt::PlainText);
    const QFontMetrics metrics(box.font());
    // The count covers every name, not only the listed ones: with 8 names it says 8, five names
    // follow, then "…".
    QStringList lines{Tr(QT_TRANSLATE_N_NOOP("ReplaceQuestion", "%n 个文件的 MP4 已存在："), int(mp4Names.size()))};
    lines << ElidedNames(mp4Names.mid(0, SHOWN_NAMES), metrics, NAME_WIDTH);
    if (mp4Names.size() > SHOWN_NAMES)
        lines << QStringLiteral("…");
    box.setText(lines.join(QLatin1Char('\n')));

    QPushButton* skip = box.addButton(Tr(QT_TRANSLATE_NOOP("ReplaceQuestion", "跳过")), QMessageBox::AcceptRole);
    QPushButton* replace = box.addButton(Tr(QT_TRANSLATE_NOOP("ReplaceQuestion", "替换")), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(Tr(QT_TRANSLATE_NOOP("ReplaceQuestion", "取消")), QMessageBox::RejectRole);
    // A stray Enter replaces nothing.
    box.setDefaultButton(skip);
    box.setEscapeButton(cancel);
    ExecDialog(box, takeFocus);
    // The answer is read from the clicked button, not from the exec result; anything but Replace
    // or Skip gives Cancel.
    if (box.clickedButton() == replace)
        return TReplaceAnswer::Replace;
    if (box.clickedButton() == skip)
        return TReplaceAnswer::Skip;
    return TReplaceAnswer::Cancel;
}
