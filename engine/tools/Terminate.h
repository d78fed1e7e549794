#pragma once
// "The application is terminating": one flag for the whole process.

class QCoreApplication;

namespace tovrane {

bool Terminating();
void RequestTerminate();
// Clears the flag again (tests; a new start after a cancelled batch).
void ClearTerminate();

// Sets the flag when the application begins to quit (aboutToQuit), and turns
// SIGTERM, SIGINT and SIGHUP into the flag plus a quit of the event loop.
void InstallTerminateHandlers(QCoreApplication& app);

}  // namespace tovrane
