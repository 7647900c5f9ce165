#include "Engine/Http/HttpServerConnection.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Http/SocketWait.h"
#include "Engine/Http/TlsSession.h"
#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const char kNoSocket[] = "Network error : could not create socket";
const char kNoProxy[] = "Could not connect to proxy";
const char kNoServer[] = "Could not connect to server";
const char kProxyAnswer[] = "Invalid answer from proxy";

}   // namespace

HttpServerConnection::HttpServerConnection(sockaddr_in a, bool p) : address(a), proxy(p) {}

HttpServerConnection::~HttpServerConnection()
{
    CloseSocket();
    statusMessage.Free();
}

void HttpServerConnection::CloseSocket()
{
    // The session goes first: its last words go over the socket.
    tls.reset();
    if (socket < 0)
        return;
    // Nothing may shut the descriptor down once it is closed and reused.
    UnwatchSocket(socket);
    ::close(socket);
    socket = -1;
}

bool HttpServerConnection::Match(Url* url) const
{
    const Protocol* p = url->GetProtocol();
    if (!p || (p->id != kProtocolHttp && p->id != kProtocolHttps) || (p->id == kProtocolHttps) != secure)
        return false;
    // Through a proxy too, a connection serves one server only: some
    // proxies relay every later byte of a kept connection to the server of
    // its first request.
    return url->Port() == port && host == url->Host();
}

void HttpServerConnection::SetError(const char* message)
{
    error = true;
    statusMessage.SetLiteral(message);
}

void HttpServerConnection::SetErrorText(const std::string& message)
{
    error = true;
    statusMessage.SetTo(message.c_str());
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
    answerBytes = 0;
    bodyComplete = false;
    http10 = false;
    keepAliveToken = false;
    serverIdleMs = -1;
    // One time-out for the whole exchange, whatever the server trickles.
    deadlineMs = SteadyMs() + std::max(1, ConnectionMgr::Timeout());
    if (!closed && socket >= 0 && Match(url)) {
        reused = true;
        // An open connection taken for another exchange answers to Stop too.
        if (!WatchSocket(socket))
            SetError(kFetchStopped);
        return;
    }

    CloseConnection();
    reused = false;
    port = url->Port();
    host = url->Host();
    secure = url->GetProtocol() && url->GetProtocol()->id == kProtocolHttps;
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

    // Every request goes out in one piece; holding back the last segment of
    // the TLS handshake or of a request until the server acknowledges the
    // one before costs a delayed acknowledgement (40 ms) each time.
    int noDelay = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);

    // connect in non-blocking mode so a server that never answers the
    // handshake gives up at the deadline, then back to blocking (every later
    // receive and send waits for the socket against the deadline first).
    int flags = fcntl(socket, F_GETFL, 0);
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    bool timedOutConnect = false;
    if (rc < 0 && errno == EINPROGRESS) {
        int n = WaitSocket(socket, POLLOUT, deadlineMs);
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
    if (secure && (!proxy || OpenTunnel(url)))
        StartTls(url);
    if (TraceOn(kTraceHttp))
        DiagOut("-- OpenConnection error = %d\n", int(error));
}

void HttpServerConnection::AdoptSocket(int connected, Url* url)
{
    CloseConnection();
    socket = connected;
    host = url->Host();
    port = url->Port();
    secure = false;
    closed = false;
}

bool HttpServerConnection::OpenTunnel(Url* url)
{
    std::string target = std::string(url->Host()) + ":" + std::to_string(url->Port());
    std::string head = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\nUser-Agent: Velnor\r\n\r\n";
    if (TraceOn(kTraceHttp))
        DiagErr("----sending-----\n%s\n", head.c_str());
    if (!SendAll(head.data(), head.size())) {
        SetError(kNoProxy);
        return false;
    }
    int code = 0;
    if (ReadHttpStatus(&code) != 0)
        return false;
    if (ReadHeaderLines(false) != 0) {
        if (!error)
            SetError(kProxyAnswer);
        return false;
    }
    headerBytes = 0;
    if (code != 200) {
        char text[128];
        std::snprintf(text, sizeof text, "The proxy could not open a tunnel to the server (status %d)", code);
        DiagErr("HttpServerConnection: the proxy answered CONNECT %s with status %d\n", target.c_str(), code);
        SetErrorText(text);
        return false;
    }
    // The server speaks first only after the client's hello: anything
    // already here came from the proxy and would corrupt the session.
    if (inStart != inEnd) {
        SetError(kProxyAnswer);
        return false;
    }
    answerBytes = 0;
    return true;
}

void HttpServerConnection::StartTls(Url* url)
{
    TlsSession::Failure failure;
    std::string reason;
    tls = TlsSession::Start(socket, url->Host(), deadlineMs, &failure, &reason);
    if (!tls) {
        if (failure == TlsSession::Failure::TimedOut) {
            timedOut = true;
            ReportTimeout("no answer from");
        }
        SetErrorText(reason);
        return;
    }
    if (TraceOn(kTraceHttp))
        DiagErr("Secure connection to %s:%d: %s\n", host.c_str(), port, tls->Describe().c_str());
}

void HttpServerConnection::CloseConnection()
{
    CloseSocket();
    closed = true;
    error = false;
    timedOut = false;
    reused = false;
    inStart = inEnd = 0;
    statusMessage.Free();
}

bool HttpServerConnection::Status(StrRef* out)
{
    if (!error)
        return true;
    out->Share(statusMessage);
    return false;
}

bool HttpServerConnection::KeptAlive(int* idleMs) const
{
    *idleMs = serverIdleMs;
    // Bytes left over would be read as the next answer's start.
    bool drained = inStart == inEnd && !(tls && tls->HasPending());
    return !error && !timedOut && !closed && socket >= 0 && bodyComplete && drained && (!http10 || keepAliveToken);
}

void HttpServerConnection::Park() { UnwatchSocket(socket); }

bool HttpServerConnection::StillOpen() const
{
    if (error || closed || socket < 0 || inStart != inEnd || (tls && tls->HasPending()))
        return false;
    // An idle connection has nothing to read: readable means the server
    // closed it (or wrote unasked).
    pollfd p {};
    p.fd = socket;
    p.events = POLLIN;
    int n;
    do {
        n = poll(&p, 1, 0);
    } while (n < 0 && errno == EINTR);
    return n == 0;
}

bool HttpServerConnection::LostOnReuse() const { return reused && error && !timedOut && answerBytes == 0; }
