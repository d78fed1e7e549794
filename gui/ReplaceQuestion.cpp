#include "ReplaceQuestion.h"

#include "FormFont.h"
#include "QuietDialog.h"
#include "ShownNames.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString Tr(const char* text, int n = -1)
{
    return QCoreApplication::translate("ReplaceQuestion", text, nullptr, n);
}

}  // namespace

TReplaceAnswer AskReplace(QWidget* owner, const QStringList& mp4Names, bool takeFocus)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tovrane"), QString(), QMessageBox::NoButton, owner);
    box.setFont(FormFont());
    box.setTextFormat(Qt::PlainText);
    const QStringList lines = QStringList{Tr(QT_TRANSLATE_N_NOOP("ReplaceQuestion", "%n 个文件的 MP4 已存在："),
                                             int(mp4Names.size()))} +
                              ShownNames(mp4Names, QFontMetrics(box.font()));
    box.setText(lines.join(QLatin1Char('\n')));

    QPushButton* skip = box.addButton(Tr(QT_TRANSLATE_NOOP("ReplaceQuestion", "跳过(&S)")), QMessageBox::AcceptRole);
    QPushButton* replace = box.addButton(Tr(QT_TRANSLATE_NOOP("ReplaceQuestion", "替换(&R)")), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(Tr(QT_TRANSLATE_NOOP("ReplaceQuestion", "取消")), QMessageBox::RejectRole);
    // A stray Enter replaces nothing.
    box.setDefaultButton(skip);
    box.setEscapeButton(cancel);
    ExecDialog(box, takeFocus);
    if (box.clickedButton() == replace)
        return TReplaceAnswer::Replace;
    if (box.clickedButton() == skip)
        return TReplaceAnswer::Skip;
    return TReplaceAnswer::Cancel;
}
