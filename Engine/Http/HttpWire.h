#pragma once

// The bytes of one HTTP connection for the exchange running on it: sends,
// and receives buffered in blocks of up to 1536 bytes (lines and body bytes
// are taken from the block first, so no body byte is lost to the line
// reader), in the clear or through the connection's TLS session, every wait
// held to the exchange's deadline. It also records the exchange's first
// failure: once an error is set every later step of the exchange does
// nothing, and the message says what went wrong.
//
// The socket and the TLS session belong to the connection; the wire only
// uses them while they are attached.
//
// Threads: used by the one thread that runs the exchange.

#include "Engine/Base/StrRef.h"

#include <netinet/in.h>

#include <cstddef>
#include <string>

class TlsSession;

// "127.0.0.1:80", "[::1]:8080".
std::string AddressText(const sockaddr_storage& address);

class HttpWire {
public:
    HttpWire();
    ~HttpWire();
    HttpWire(const HttpWire&) = delete;
    HttpWire& operator=(const HttpWire&) = delete;

    // The address waited for (IPv4 or IPv6), named in time-out lines.
    void SetPeer(const sockaddr_storage& address) { peer = address; }
    // The socket (-1 for none) and the session (null in the clear) the
    // bytes go over.
    void Attach(int socket, TlsSession* tls);
    int Socket() const { return socket; }
    bool Secure() const { return tls != nullptr; }

    // A new exchange: its deadline (SteadyMs) and no answer bytes yet.
    void StartExchange(long long deadline);
    // Forgets the error, the time-out and any buffered bytes (the
    // connection was closed).
    void Clear();
    long long Deadline() const { return deadlineMs; }
    // A body that keeps coming earns more time.
    void ExtendDeadline(long long deadline) { deadlineMs = deadline; }

    // 1 byte read, 0 the server closed, -1 error or time-out.
    int ReadByte(char* c);
    // Up to size bytes; >0 received, 0 closed, -1 error or time-out.
    long ReadSome(char* buffer, size_t size);
    // Bytes are waiting, or arrive within ms.
    bool InputReady(int ms);
    // The whole of length bytes; false after one stderr line.
    bool SendAll(const char* bytes, size_t length);
    // Bytes received and not yet taken (in the block or in the session).
    bool HasBuffered() const;
    bool HasBufferedBlock() const { return inStart != inEnd; }
    // Bytes received in this exchange (the tunnel's answer is not counted).
    size_t AnswerBytes() const { return answerBytes; }
    void ForgetAnswerBytes() { answerBytes = 0; }

    bool TimedOut() const { return timedOut; }
    void SetTimedOut() { timedOut = true; }
    // One stderr line: what was not done with the peer within the time-out.
    void ReportTimeout(const char* what) const;

    void SetError(const char* message);
    // The same with a message made for this error (a copy is kept).
    void SetErrorText(const std::string& message);
    // Sets the error with message only when none is recorded.
    void SetErrorIfNone(const char* message);
    bool Failed() const { return error; }
    // True when no error is recorded; otherwise *out shares the message.
    bool Status(StrRef* out);

private:
    // Waits until the socket is ready for events before the deadline.
    bool SocketReady(short events);

    sockaddr_storage peer {};
    int socket = -1;
    TlsSession* tls = nullptr;   // not owned
    long long deadlineMs = 0;    // the exchange must be done by then (SteadyMs)
    bool timedOut = false;
    size_t answerBytes = 0;      // bytes received in this exchange
    bool error = false;
    StrRef statusMessage;        // a literal or a copy made for the error
    char inBuffer[1536];
    size_t inStart = 0;
    size_t inEnd = 0;
};
