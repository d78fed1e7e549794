#pragma once
// Starting a QThread and telling whether that worked.

#include <QThread>
#include <string>

// Starts thread; false when the system could not create it, with the reason
// Qt gave (empty when it gave none).
bool StartThread(QThread& thread, std::string& reason);
