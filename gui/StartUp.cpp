#include "StartUp.h"

#include "texts/Language.h"
#include "MainForm.h"
#include "OpenElsewhere.h"
#include "ReportBox.h"
#include "Texts.h"
#include "tools/Terminate.h"
#include "tools/ToolCheck.h"

#include <QApplication>
#include <QIcon>
#include <QSessionManager>
#include <cstdlib>

namespace {

QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 128})
        icon.addFile(QStringLiteral(":/Tovrane-%1.png").arg(size), QSize(size, size));
    return icon;
}

}  // namespace

int RunTovrane(QApplication& app, const std::string& appDir, std::vector<std::string> files)
{
    // No display name: Qt would append it to every window title, and the boxes are titled
    // exactly "Error" and "Information" (or "错误" and "信息", see ReportTitle).
    QCoreApplication::setApplicationName(QStringLiteral("Tovrane"));
    tovrane::InstallTranslations();
    // Lets the desktop match the window to its menu entry (tovrane.desktop) and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("tovrane"));
    QApplication::setWindowIcon(ApplicationIcon());
    tovrane::InstallTerminateHandlers(app);
    // The session ends (log-off, shut-down): the same as a terminate request.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) {
        tovrane::RequestTerminate();
        QCoreApplication::exit(0);
    });

    Tm_MainForm form(appDir);
    m_MainForm = &form;

    std::string message;
    int status = EXIT_FAILURE;
    // One program a session: a start that finds one hands its paths there and ends;
    // without a bus, or where that fails, each works alone.
    TOpenService service(form);
    if (!tovrane::CheckTools(appDir, message)) {
        ShowReport(TReportKind::Error, ShownText(message));
    } else if (service.Start(files) == TSessionStart::HandedOver) {
        status = EXIT_SUCCESS;
    } else {
        form.show();
        if (!files.empty())
            form.OpenFiles(std::move(files));
        status = app.exec();
    }
    m_MainForm = nullptr;
    return status;
}
