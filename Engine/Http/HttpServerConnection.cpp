#include "Engine/Http/HttpServerConnection.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cookies.h"
#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <strings.h>

namespace {

const char kNoSocket[] = "Network error : could not create socket";
const char kNoProxy[] = "Could not connect to proxy";
const char kNoServer[] = "Could not connect to server";

}   // namespace

HttpServerConnection::HttpServerConnection(sockaddr_in a, bool p) : address(a), proxy(p) {}

HttpServerConnection::~HttpServerConnection()
{
    CloseSocket();
    statusMessage.Free();
}

void HttpServerConnection::CloseSocket()
{
    if (socket < 0)
        return;
    // Nothing may shut the descriptor down once it is closed and reused.
    UnwatchSocket(socket);
    ::close(socket);
    socket = -1;
}

bool HttpServerConnection::Match(Url* url) const
{
    if (proxy)
        return true;
    const Protocol* p = url->GetProtocol();
    return p && p->id == kProtocolHttp && url->Port() == port && host == url->Host();
}

void HttpServerConnection::SetError(const char* message)
{
    error = true;
    statusMessage.SetLiteral(message);
}

void HttpServerConnection::ReportTimeout(const char* what)
{
    // Names the peer actually waited for: the proxy on a proxy connection.
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
    DiagErr("HttpServerConnection: %s %s:%d within %d ms\n", what, dotted, int(ntohs(address.sin_port)),
        ConnectionMgr::Timeout());
}

void HttpServerConnection::OpenConnection(Url* url)
{
    contentLength = -1;
    data.reset();
    chunked = false;
    badLength = false;
    statusCode = 0;
    headerBytes = 0;
    if (!closed && (proxy || url->Port() == port)) {
        // An open connection taken for another exchange answers to Stop too.
        if (!WatchSocket(socket))
            SetError(kFetchStopped);
        return;
    }

    CloseConnection();
    port = url->Port();
    host = url->Host();
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        DiagPerror("socket");
        socket = -1;
        SetError(kNoSocket);
        return;
    }
    // Stop (or a closing window) shuts this socket down from another thread.
    if (!WatchSocket(socket)) {
        CloseSocket();
        SetError(kFetchStopped);
        return;
    }

    int timeout = std::max(1, ConnectionMgr::Timeout());
    timeval tv {};
    tv.tv_sec = timeout / 1000;
    tv.tv_usec = (timeout % 1000) * 1000;
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    // connect in non-blocking mode so a server that never answers the
    // handshake gives up after the time-out, then back to blocking.
    int flags = fcntl(socket, F_GETFL, 0);
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    bool timedOutConnect = false;
    if (rc < 0 && errno == EINPROGRESS) {
        pollfd p {};
        p.fd = socket;
        p.events = POLLOUT;
        int n;
        do {
            n = poll(&p, 1, timeout);
        } while (n < 0 && errno == EINTR);
        if (n == 0) {
            timedOutConnect = true;
        } else if (n > 0) {
            int soError = 0;
            socklen_t len = sizeof soError;
            getsockopt(socket, SOL_SOCKET, SO_ERROR, &soError, &len);
            if (soError == 0)
                rc = 0;
            else
                errno = soError;
        }
    }
    fcntl(socket, F_SETFL, flags);
    if (rc < 0) {
        int why = timedOutConnect ? ETIMEDOUT : errno;
        if (timedOutConnect)
            ReportTimeout("could not connect to");
        else
            DiagPerror("connect");
        CloseSocket();
        SetError(proxy ? kNoProxy : kNoServer);
        // The words the user reads: what failed and what the system said.
        char reason[160];
        std::snprintf(reason, sizeof reason, "%s: %s", proxy ? kNoProxy : kNoServer, std::strerror(why));
        SetGetterReason(reason);
        return;
    }
    closed = false;
    if (TraceOn(0x4000))
        DiagOut("-- OpenConnection error = %d\n", int(error));
}

void HttpServerConnection::CloseConnection()
{
    CloseSocket();
    closed = true;
    error = false;
    timedOut = false;
    inStart = inEnd = 0;
    statusMessage.Free();
}

bool HttpServerConnection::Status(StrRef* out)
{
    if (!error)
        return true;
    out->Free();
    out->SetLiteral(statusMessage.String());
    return false;
}
