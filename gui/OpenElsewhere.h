#pragma once
// One Tovrane a session: a second start hands its paths to the running program over
// the session bus (service org.tovrane.Tovrane, object /org/tovrane/Tovrane) and exits.

#include <QByteArrayList>
#include <QDBusContext>
#include <QObject>
#include <QString>
#include <string>
#include <vector>

class Tm_MainForm;

inline constexpr char OPEN_SERVICE[] = "org.tovrane.Tovrane";
inline constexpr char OPEN_OBJECT[] = "/org/tovrane/Tovrane";
inline constexpr char OPEN_INTERFACE[] = "org.tovrane.Tovrane";

// The second start's side: the running program has taken the (absolute) paths, or
// without paths has raised its window. False without a session bus, without a running
// program, or when it refused: this start then does the work itself.
bool HandToRunningProgram(const std::vector<std::string>& paths);

// The running program's side, on the session bus while it lives.
class TOpenService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovrane.Tovrane")
public:
    explicit TOpenService(Tm_MainForm& form);
    ~TOpenService() override;

    // Takes the name; false without a bus, or when another program has it.
    bool Register();

public slots:
    // Paths as bytes (aay), each absolute, from a caller of this user: they are
    // opened as a drop of them. Refused with an error while the program ends.
    Q_SCRIPTABLE void Open(const QByteArrayList& paths);
    // Raises the window (the one in front, when a box or the progress is shown);
    // token: the caller's XDG_ACTIVATION_TOKEN, or empty.
    Q_SCRIPTABLE void Activate(const QString& token);

private:
    // The caller is of this user, and the program is not ending; otherwise an error is sent.
    bool CallerAccepted();

    Tm_MainForm& Form;
    bool Registered = false;
};
