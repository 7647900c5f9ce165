/*
 * Passes a location from a new process to the one already running, over a local socket. Both sides
 * take the name from ServerName; HandOver is the sender, Listen and Accept the receiver. HandOver
 * has to be tried before Listen, because Listen removes a socket that stands in its way. Each
 * location is one line ended by a newline, and each line opens a window.
 */
#include "UI/SingleInstance.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Path.h"
#include "UI/Velnor.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <string>
#include <unistd.h>

namespace {
constexpr int kConnectMs = 500;
constexpr int kMaxLocation = 64 * 1024;
}

QString SingleInstance::ServerName()
{
    // One listener per settings directory.
    BPath settings;
    QByteArray config;
    if (find_directory(B_USER_SETTINGS_DIRECTORY, &settings) == B_OK)
        config = settings.Path();
    // The hash keeps the name short and free of path separators, as local socket paths have a
    // small length limit.
    QByteArray hash = QCryptographicHash::hash(config, QCryptographicHash::Sha1).toHex().left(12);
    return QString("velnor-%1-%2").arg(getuid()).arg(QString::fromLatin1(hash));
}

bool SingleInstance::HandOver(const QString& name, const std::string& location)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    QByteArray line = QByteArray::fromStdString(location) + "\n";
    socket.write(line);
    // Success means the bytes were written to the socket, not that a window has opened.
    if (!socket.waitForBytesWritten(kConnectMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(kConnectMs);
    return true;
}

SingleInstance::SingleInstance(Velnor* a) : QObject(a), app(a), server(new QLocalServer(this)) {}

bool SingleInstance::Listen(const QString& name)
{
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        // A socket left by a process that died: nobody answered HandOver.
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            DiagErr("SingleInstance: cannot listen on %s\n", name.toUtf8().constData());
            return false;
        }
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::Accept);
    return true;
}

void SingleInstance::Accept()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        // Deletion waits for the event loop, so the socket is still valid when abort below emits
        // disconnected.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One readyRead may bring several lines or part of one; a part stays buffered until
            // its newline arrives.
            while (socket->canReadLine()) {
                QByteArray line = socket->readLine(kMaxLocation).trimmed();
                std::string location = line.toStdString();
                DiagErr("SingleInstance: handed %s\n", location.c_str());
                app->CreateWindow(location.empty() ? Velnor::StartPage().c_str() : location.c_str());
            }
            // The loop has taken the complete lines, so this limits how much an unfinished one may
            // pile up.
            if (socket->bytesAvailable() > kMaxLocation)
                socket->abort();
        });
    }
}
