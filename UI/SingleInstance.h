#pragma once

// Single launch: the first browser process listens on a local socket named
// after the user and the settings folder; a later start hands its location
// (one line, possibly empty) to it and exits. The running instance opens a
// window on the location, or on the start page when it is empty.

#include <QObject>
#include <QString>

class QLocalServer;
class Velnor;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket name for this user and settings folder.
    static QString ServerName();
    // True when a running instance took location.
    static bool HandOver(const QString& name, const std::string& location);

    explicit SingleInstance(Velnor* app);
    // Starts listening; false when the name cannot be taken.
    bool Listen(const QString& name);

private:
    void Accept();

    Velnor* app;   // not owned
    QLocalServer* server;
};
