#include "UrlPaths.h"

#include <QFile>

std::vector<std::string> UrlPaths(const QList<QUrl>& urls)
{
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        const QByteArray bytes = url.isLocalFile() ? QFile::encodeName(url.toLocalFile()) : url.toString().toUtf8();
        paths.push_back(bytes.toStdString());
    }
    return paths;
}
