#include "UrlPaths.h"

#include "files/Paths.h"

#include <QFile>

std::vector<std::string> UrlPaths(const QList<QUrl>& urls)
{
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        const QByteArray name = url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : QByteArray();
        // A name no system call takes whole ("%00" in it, or none) fails as an address.
        const bool local = tovrane::FitsSystemCalls(name.toStdString());
        paths.push_back(local ? name.toStdString() : url.toString().toUtf8().toStdString());
    }
    return paths;
}
