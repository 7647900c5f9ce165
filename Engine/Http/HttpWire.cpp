/*
 * Carries bytes between an exchange's callers and its socket or TLS session, and keeps the
 * exchange's error state. Attach and StartExchange come first: without a socket nothing is
 * received or sent, and the waits use the stored deadline. ReadByte refills the block through
 * ReadSome, which empties that block before it receives more, so calls to the two can be mixed and
 * bytes stay in order. Over TLS the session gets the deadline; in the clear SocketReady applies
 * it.
 */
#include "Engine/Http/HttpWire.h"

#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Http/SocketWait.h"
#include "Engine/Http/TlsSession.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

std::string AddressText(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET6) {
        const auto* a = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
        return std::string("[") + text + "]:" + std::to_string(ntohs(a->sin6_port));
    }
    const auto* a = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(a->sin_port));
}

HttpWire::HttpWire() = default;

HttpWire::~HttpWire() { statusMessage.Free(); }

void HttpWire::Attach(int s, TlsSession* t)
{
    socket = s;
    tls = t;
}

void HttpWire::StartExchange(long long deadline)
{
    deadlineMs = deadline;
    answerBytes = 0;
}

void HttpWire::Clear()
{
    // The deadline, the answer count and the attached socket stay as they are; StartExchange and
    // Attach replace those.
    error = false;
    timedOut = false;
    inStart = inEnd = 0;
    statusMessage.Free();
}

void HttpWire::SetError(const char* message)
{
    error = true;
    statusMessage.SetLiteral(message);
}

void HttpWire::SetErrorText(const std::string& message)
{
    error = true;
    statusMessage.SetTo(message.c_str());
}

void HttpWire::SetErrorIfNone(const char* message)
{
    error = true;
    if (statusMessage.IsEmpty())
        statusMessage.SetLiteral(message);
}

bool HttpWire::Status(StrRef* out)
{
    if (!error)
        return true;
    out->Share(statusMessage);
    return false;
}

void HttpWire::ReportTimeout(const char* what) const
{
    // Names the peer actually waited for: the proxy on a proxy connection.
    DiagErr("HttpServerConnection: %s %s within %d ms\n", what, AddressText(peer).c_str(), ConnectionMgr::Timeout());
}

bool HttpWire::HasBuffered() const { return inStart != inEnd || (tls && tls->HasPending()); }

int HttpWire::ReadByte(char* c)
{
    if (inStart == inEnd) {
        long n = ReadSome(inBuffer, sizeof inBuffer);
        if (n <= 0)
            return int(n);
        inStart = 0;
        inEnd = size_t(n);
    }
    *c = inBuffer[inStart++];
    return 1;
}

long HttpWire::ReadSome(char* buffer, size_t size)
{
    // A refill from ReadByte passes inBuffer itself and must not be copied onto itself. The result
    // may be less than size: once 300 bytes of a 1536-byte block are taken, a request for 4096
    // returns 1236 without waiting for more.
    if (inStart < inEnd && buffer != inBuffer) {
        size_t n = std::min(size, inEnd - inStart);
        std::memcpy(buffer, inBuffer + inStart, n);
        inStart += n;
        return long(n);
    }
    // A time-out sticks until Clear, so later reads fail without waiting again.
    if (timedOut || socket < 0)
        return -1;
    long n;
    if (tls) {
        bool late = false;
        tls->SetDeadline(deadlineMs);
        n = tls->Read(buffer, size, &late);
        if (late) {
            timedOut = true;
            ReportTimeout("no answer from");
        }
    } else {
        for (;;) {
            if (!SocketReady(POLLIN)) {
                timedOut = true;
                ReportTimeout("no answer from");
                return -1;
            }
            // Readiness can prove false, so the receive must not block; an interrupted or empty
            // one returns to the wait, still under the same deadline.
            n = long(::recv(socket, buffer, size, MSG_DONTWAIT));
            if (n >= 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                break;
        }
    }
    // Counted on arrival only; bytes later served from the block are not added again.
    if (n > 0)
        answerBytes += size_t(n);
    return n;
}

bool HttpWire::InputReady(int ms)
{
    // Checked before the wait: bytes already taken off the socket would not wake it, and it could
    // run out with data at hand.
    if (inStart < inEnd || (tls && tls->HasPending()))
        return true;
    // The earlier limit wins: with 200 ms left to the deadline and ms at 1000, the wait lasts 200
    // ms.
    return socket >= 0 && WaitSocket(socket, POLLIN, std::min(deadlineMs, SteadyMs() + ms)) == 1;
}

bool HttpWire::SocketReady(short events)
{
    // A failed wait counts as ready: the receive or send after it says why.
    return WaitSocket(socket, events, deadlineMs) != 0;
}

bool HttpWire::SendAll(const char* bytes, size_t length)
{
    if (socket < 0)
        return false;
    if (tls) {
        bool late = false;
        tls->SetDeadline(deadlineMs);
        if (tls->Write(bytes, length, &late))
            return true;
        if (late)
            ReportTimeout("could not send to");
        else
            DiagErr("could not send header: the secure connection failed\n");
        return false;
    }
    while (length > 0) {
        if (!SocketReady(POLLOUT)) {
            ReportTimeout("could not send to");
            return false;
        }
        // MSG_NOSIGNAL: a peer that has gone must not kill the process.
        ssize_t n = ::send(socket, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            DiagPerror("could not send header");
            return false;
        }
        // A send may take only part; the rest goes out in the next round under the same deadline.
        bytes += n;
        length -= size_t(n);
    }
    return true;
}
