/*
 * Builds the two message boxes about the folder for MP4s. AskForFolder lists the files and the
 * folders that cannot be written and offers Choose and Cancel. TellFolderUnwritable warns that a
 * chosen folder cannot be written. Both boxes use the form font and plain text, and run through
 * ExecDialog, which takes the focus or leaves it.
 */
#include "FolderQuestion.h"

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
    // With n at -1 there is no plural form; with a count, %n in the text is replaced by it.
    return QCoreApplication::translate("FolderQuestion", text, nullptr, n);
}

}  // namespace

bool AskForFolder(QWidget* owner, const QStringList& fileNames, const QStringList& folders, bool takeFocus)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tovrane"), QString(), QMessageBox::NoButton, owner);
    box.setFont(FormFont());
    // Plain text, so that a file or folder name is never read as markup.
    box.setTextFormat(Qt::PlainText);
    // The names are cut to the box's own font, so they fit in the lines it shows.
    const QFontMetrics metrics(box.font());
    const QStringList lines =
        QStringList{Tr(QT_TRANSLATE_N_NOOP("FolderQuestion", "%n 个文件的 MP4 无法保存在源文件旁："), int(fileNames.size()))} +
        ShownNames(fileNames, metrics) + QStringList{Tr(QT_TRANSLATE_NOOP("FolderQuestion", "无法写入的文件夹："))} +
        ShownNames(folders, metrics);
    box.setText(lines.join(QLatin1Char('\n')));
    QPushButton* choose = box.addButton(Tr(QT_TRANSLATE_NOOP("FolderQuestion", "选择文件夹…")), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(Tr(QT_TRANSLATE_NOOP("FolderQuestion", "取消")), QMessageBox::RejectRole);
    box.setDefaultButton(choose);
    // Enter chooses a folder and Escape cancels.
    box.setEscapeButton(cancel);
    ExecDialog(box, takeFocus);
    // Escape makes cancel the clicked button, so any answer but choose gives false.
    return box.clickedButton() == choose;
}

void TellFolderUnwritable(QWidget* owner, const QString& folder, bool takeFocus)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Tovrane"),
                    Tr(QT_TRANSLATE_NOOP("FolderQuestion", "无法写入文件夹：%1\n请选择另一个文件夹。")).arg(folder),
                    QMessageBox::Ok, owner);
    box.setFont(FormFont());
    box.setTextFormat(Qt::PlainText);
    ExecDialog(box, takeFocus);
}
