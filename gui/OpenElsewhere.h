#pragma once
// One Tovrane a session: a start that finds the name taken hands its paths to the program
// that has it over the session bus (service org.tovrane.Tovrane, object
// /org/tovrane/Tovrane) and exits.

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

// How a start goes on once it has asked for the name.
enum class TSessionStart {
    Serving,     // it has the name: later starts hand their paths here
    HandedOver,  // the program that has the name took the paths (or raised its window)
    Alone,       // no bus, the name could not be had, or its owner did not take them
};

// The running program's side, on the session bus while it lives.
class TOpenService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.tovrane.Tovrane")
public:
    explicit TOpenService(Tm_MainForm& form);
    ~TOpenService() override;

    // Exports the object, then asks for the name, so whoever finds the name owned finds
    // the object too. Where another program has it, the (absolute) paths go there, asked
    // again for about 2 s while it cannot answer yet (it is starting, or ending).
    TSessionStart Start(const std::vector<std::string>& paths);

public slots:
    // Paths as bytes (aay), each absolute, from a caller of this user: they are
    // opened as a drop of them. Refused with an error while the program ends, and
    // as InvalidArgs, with none opened, when one is not absolute or holds a NUL byte.
    Q_SCRIPTABLE void Open(const QByteArrayList& paths);
    // Shows the main window again if it was minimised and raises it, and then the box in
    // front of it when there is one;
    // token: the caller's XDG_ACTIVATION_TOKEN, or empty.
    Q_SCRIPTABLE void Activate(const QString& token);

private:
    // The caller is of this user, and the program is not ending; otherwise an error is sent.
    bool CallerAccepted();

    Tm_MainForm& Form;
    bool Registered = false;
};
