#pragma once
// The main window's choices as the user left them, for the next start: kept in
// $XDG_CONFIG_HOME/Tovrane/Tovrane.conf and written at each change, so that a program
// ended by a signal or by the end of the session keeps them. A file that is missing,
// damaged or cannot be read gives nothing; one that cannot be written stays as it was.
// Neither is ever reported.

#include <QSettings>
#include <QString>

class TStoredChoices {
public:
    TStoredChoices();

    // The text kept under key; empty when there is none.
    QString Text(const char* key) const;
    void SetText(const char* key, const QString& text);
    // The folder kept under key (as bytes) while it is still a folder; empty otherwise.
    QString Folder(const char* key) const;
    void SetFolder(const char* key, const QString& folder);

private:
    void Write(const char* key, const QVariant& value);

    QSettings Settings;
    // What the file held when the program started could be read.
    bool Readable;
};
