#include "StoredChoices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Named here rather than by organisation and application: QSettings reads
// XDG_CONFIG_HOME once a process, QStandardPaths at each call.
QString SettingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Tovrane/Tovrane.conf");
}

}  // namespace

TStoredChoices::TStoredChoices()
    : Settings(SettingsFile(), QSettings::IniFormat), Readable(Settings.status() == QSettings::NoError)
{
}

QString TStoredChoices::Text(const char* key) const
{
    const QVariant value = Settings.value(QLatin1String(key));
    return Readable && value.typeId() == QMetaType::QString ? value.toString() : QString();
}

void TStoredChoices::SetText(const char* key, const QString& text)
{
    Write(key, text);
}

QString TStoredChoices::Folder(const char* key) const
{
    const QVariant value = Settings.value(QLatin1String(key));
    if (!Readable || value.typeId() != QMetaType::QByteArray)
        return {};
    const QString folder = QFile::decodeName(value.toByteArray());
    return QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir() ? folder : QString();
}

void TStoredChoices::SetFolder(const char* key, const QString& folder)
{
    Write(key, QFile::encodeName(folder));
}

void TStoredChoices::Write(const char* key, const QVariant& value)
{
    Settings.setValue(QLatin1String(key), value);
    // Now, not at exit; a file that cannot be written keeps what it holds.
    Settings.sync();
}
