/*
 * Builds a QFileDialog either for existing PMP files or for one folder, and runs it through
 * Chosen. Chosen shows it modal to its window and turns the selected URLs into paths with
 * UrlPaths. A dialog that is not accepted gives an empty vector. The two folder choosers differ
 * only in their titles, and both go through ChooseFolderTitled.
 */
#include "FileChooser.h"

#include "UrlPaths.h"

#include <QCoreApplication>
#include <QFileDialog>

namespace {

std::vector<std::string> Chosen(QFileDialog& chooser)
{
    // Modal to its own window only: the progress window's Cancel stays live.
    chooser.setWindowModality(Qt::WindowModal);
    if (chooser.exec() != QDialog::Accepted)
        return {};
    return UrlPaths(chooser.selectedUrls());
}

}  // namespace

std::vector<std::string> ChoosePmpFiles(QWidget* parent, const QString& folder)
{
    QFileDialog chooser(parent, QCoreApplication::translate("FileChooser", "选择 PMP 文件"), folder);
    // ExistingFiles lets the user pick several files, each of which must exist.
    chooser.setFileMode(QFileDialog::ExistingFiles);
    // Both cases of the extension are listed, so the filter matches either.
    chooser.setNameFilters({QCoreApplication::translate("FileChooser", "PMP 视频 (*.pmp *.PMP)"),
                            QCoreApplication::translate("FileChooser", "所有文件 (*)")});
    return Chosen(chooser);
}

namespace {

std::vector<std::string> ChooseFolderTitled(QWidget* parent, const QString& title, const QString& folder)
{
    QFileDialog chooser(parent, title, folder);
    chooser.setFileMode(QFileDialog::Directory);
    // Only folders are listed in the chooser.
    chooser.setOption(QFileDialog::ShowDirsOnly);
    return Chosen(chooser);
}

}  // namespace

std::vector<std::string> ChooseFolder(QWidget* parent, const QString& folder)
{
    return ChooseFolderTitled(parent, QCoreApplication::translate("FileChooser", "选择文件夹"), folder);
}

std::vector<std::string> ChooseOutputFolder(QWidget* parent, const QString& folder)
{
    return ChooseFolderTitled(parent, QCoreApplication::translate("FileChooser", "选择保存 MP4 的文件夹"), folder);
}
