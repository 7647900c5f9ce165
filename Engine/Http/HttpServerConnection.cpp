#include "Engine/Http/HttpServerConnection.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Http/SocketWait.h"
#include "Engine/Http/TlsSession.h"
#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/PageArrival.h"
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
const char kNotSent[] = "Could not send request to server";

}   // namespace

HttpServerConnection::HttpServerConnection(std::vector<sockaddr_storage> a, bool p)
    : addresses(std::move(a)), proxy(p), writer(&wire), reader(&wire)
{
    if (!addresses.empty())
        wire.SetPeer(addresses[0]);
}

static std::vector<sockaddr_storage> OneAddress(const sockaddr_in& a)
{
    sockaddr_storage s {};
    std::memcpy(&s, &a, sizeof a);
    return {s};
}

HttpServerConnection::HttpServerConnection(sockaddr_in a, bool p) : HttpServerConnection(OneAddress(a), p) {}

HttpServerConnection::~HttpServerConnection()
{
    CloseSocket();
}

void HttpServerConnection::CloseSocket()
{
    // The session goes first: its last words go over the socket.
    wire.Attach(-1, nullptr);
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

void HttpServerConnection::OpenConnection(Url* url)
{
    reader.Start();
    // The time-out bounds the connection and the answer's head; the body
    // earns it afresh with each of its bytes (GetData).
    wire.StartExchange(SteadyMs() + std::max(1, ConnectionMgr::Timeout()));
    if (!closed && socket >= 0 && Match(url)) {
        reused = true;
        // An open connection taken for another exchange answers to Stop too.
        if (!WatchSocket(socket))
            wire.SetError(kFetchStopped);
        return;
    }

    CloseConnection();
    reused = false;
    port = url->Port();
    host = url->Host();
    secure = url->GetProtocol() && url->GetProtocol()->id == kProtocolHttps;
    // The addresses in order, until one connects; the deadline holds for
    // them all.
    int why = 0;
    bool timedOutConnect = false;
    bool connected = false;
    PageArrival::ReportStep(PageArrival::Step::kConnecting, host.c_str());
    for (size_t i = 0; i < addresses.size(); i++) {
        wire.SetPeer(addresses[i]);
        if (ConnectTo(addresses[i], i + 1 == addresses.size(), &why, &timedOutConnect)) {
            connected = true;
            break;
        }
        if (wire.Failed() || timedOutConnect)
            return;
    }
    if (!connected) {
        if (timedOutConnect)
            return;
        wire.SetError(proxy ? kNoProxy : kNoServer);
        // The words the user reads: what failed and what the system said.
        char reason[160];
        std::snprintf(reason, sizeof reason, "%s: %s", proxy ? kNoProxy : kNoServer,
            std::strerror(addresses.empty() ? EADDRNOTAVAIL : why));
        SetGetterReason(reason);
        return;
    }
    closed = false;
    wire.Attach(socket, nullptr);
    if (secure && (!proxy || OpenTunnel(url)))
        StartTls(url);
    if (TraceOn(kTraceHttp))
        DiagOut("-- OpenConnection error = %d\n", int(wire.Failed()));
}

bool HttpServerConnection::ConnectTo(const sockaddr_storage& address, bool last, int* why, bool* timedOut)
{
    socket = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        // A family the system lacks (no IPv6) leaves the next address.
        *why = errno;
        DiagPerror("socket");
        socket = -1;
        if (last)
            wire.SetError(kNoSocket);
        return false;
    }
    // Stop (or a closing window) shuts this socket down from another thread.
    if (!WatchSocket(socket)) {
        CloseSocket();
        wire.SetError(kFetchStopped);
        return false;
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
    socklen_t length = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    int rc = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), length);
    if (rc < 0 && errno == EINPROGRESS) {
        int n = WaitSocket(socket, POLLOUT, wire.Deadline());
        if (n == 0) {
            *timedOut = true;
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
    if (rc == 0)
        return true;
    *why = *timedOut ? ETIMEDOUT : errno;
    if (*timedOut)
        wire.ReportTimeout("could not connect to");
    else
        DiagPerror("connect");
    CloseSocket();
    if (*timedOut) {
        wire.SetError(proxy ? kNoProxy : kNoServer);
        char reason[160];
        std::snprintf(reason, sizeof reason, "%s: %s", proxy ? kNoProxy : kNoServer, std::strerror(ETIMEDOUT));
        SetGetterReason(reason);
    }
    return false;
}

void HttpServerConnection::AdoptSocket(int connected, Url* url)
{
    CloseConnection();
    socket = connected;
    wire.Attach(socket, nullptr);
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
    if (!wire.SendAll(head.data(), head.size())) {
        wire.SetError(kNoProxy);
        return false;
    }
    int code = 0;
    if (reader.ReadHttpStatus(&code) != 0)
        return false;
    if (reader.ReadHeaderLines(false) != 0) {
        if (!wire.Failed())
            wire.SetError(kProxyAnswer);
        return false;
    }
    // The server's own head is counted against the limits afresh.
    reader.Start();
    if (code != 200) {
        char text[128];
        std::snprintf(text, sizeof text, "The proxy could not open a tunnel to the server (status %d)", code);
        DiagErr("HttpServerConnection: the proxy answered CONNECT %s with status %d\n", target.c_str(), code);
        wire.SetErrorText(text);
        return false;
    }
    // The server speaks first only after the client's hello: anything
    // already here came from the proxy and would corrupt the session.
    if (wire.HasBufferedBlock()) {
        wire.SetError(kProxyAnswer);
        return false;
    }
    wire.ForgetAnswerBytes();
    return true;
}

void HttpServerConnection::StartTls(Url* url)
{
    TlsSession::Failure failure;
    std::string reason;
    tls = TlsSession::Start(socket, url->LookupHost().c_str(), wire.Deadline(), &failure, &reason);
    if (!tls) {
        if (failure == TlsSession::Failure::TimedOut) {
            wire.SetTimedOut();
            wire.ReportTimeout("no answer from");
        }
        wire.SetErrorText(reason);
        return;
    }
    wire.Attach(socket, tls.get());
    if (TraceOn(kTraceHttp))
        DiagErr("Secure connection to %s:%d: %s\n", host.c_str(), port, tls->Describe().c_str());
}

void HttpServerConnection::CloseConnection()
{
    CloseSocket();
    closed = true;
    reused = false;
    wire.Clear();
}

bool HttpServerConnection::Status(StrRef* out) { return wire.Status(out); }

bool HttpServerConnection::KeptAlive(int* idleMs) const
{
    *idleMs = reader.ServerIdleMs();
    // Bytes left over would be read as the next answer's start.
    bool drained = !wire.HasBuffered();
    return !wire.Failed() && !wire.TimedOut() && !closed && socket >= 0 && reader.BodyComplete() && drained
        && reader.KeepsAlive();
}

void HttpServerConnection::Park() { UnwatchSocket(socket); }

bool HttpServerConnection::StillOpen() const
{
    if (wire.Failed() || closed || socket < 0 || wire.HasBuffered())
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

bool HttpServerConnection::LostOnReuse() const
{
    return reused && wire.Failed() && !wire.TimedOut() && wire.AnswerBytes() == 0;
}

std::vector<std::string> HttpServerConnection::TakeSetCookies() { return reader.TakeSetCookies(); }

void HttpServerConnection::PrepareHeader(Url* url, bool keepAlive)
{
    if (wire.Failed())
        return;
    // A resource never handed over (a 204, a failed exchange) goes now.
    reader.DropResource();
    reader.TakeSetCookies();
    // A plain proxy is asked for the whole URL; through a tunnel the server
    // itself is spoken to.
    writer.Prepare(url, keepAlive, proxy && !secure);
}

void HttpServerConnection::SendHeader(Url* url)
{
    if (wire.Failed())
        return;
    if (!writer.Send(url))
        wire.SetError(kNotSent);
    if (wire.Failed() && TraceOn(kTraceHttp))
        DiagOut("-- SendHeader error = %d\n", int(wire.Failed()));
}

int HttpServerConnection::ReadHeader(int* status)
{
    int result = reader.ReadHeader(status);
    if (reader.CloseAsked())
        closed = true;
    return result;
}

Resource* HttpServerConnection::GetData() { return reader.GetData(host.c_str(), port); }
