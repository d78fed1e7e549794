#pragma once
// The paths the engine gets for the URLs of a drop or a chooser: a local file as the
// bytes of its name, anything else as its text, which fails as no local file. So does a
// local name with a NUL byte, or an empty one: no system call ever sees it.

#include <QList>
#include <QUrl>
#include <string>
#include <vector>

std::vector<std::string> UrlPaths(const QList<QUrl>& urls);
