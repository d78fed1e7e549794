#pragma once
// Texts and paths are byte strings; the windows show them decoded as file names are.

#include <QFile>
#include <QString>
#include <string>

inline QString ShownText(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}
