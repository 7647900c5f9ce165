#pragma once

// A connection to a server that fetches one resource per exchange. The pool
// (ConnectionMgr) hands connections out and takes them back, keeping those
// that can carry another exchange; httpGetter drives the exchange in this
// order: OpenConnection, PrepareHeader, SendHeader, ReadHeader, GetData
// (unless the status is 204), Status, and hands the response's cookies to
// the cookie store (TakeSetCookies).
//
// Threads: a connection is used by the one thread that took it from the pool.

#include "Engine/Forward.h"

#include <string>
#include <vector>

class DownloadSpool;
class StrRef;

class ServerConnection {
public:
    virtual bool Match(Url* url) const = 0;
    virtual void OpenConnection(Url* url) = 0;
    virtual void PrepareHeader(Url* url, bool keepAlive) = 0;
    virtual void SendHeader(Url* url) = 0;
    // 0 on success, -1 otherwise; *status receives the status code.
    virtual int ReadHeader(int* status) = 0;
    virtual void CloseConnection() = 0;
    // The resource of the response, or null; the caller owns it.
    virtual Resource* GetData() = 0;
    // The bodies read from now on are judged by spool (not owned; null:
    // none), which writes a download to its file as it arrives.
    virtual void SetDownloadSpool(DownloadSpool* spool) = 0;
    // True when no error is recorded; otherwise *out shares the message.
    virtual bool Status(StrRef* out) = 0;

    // True when the connection may carry another exchange: the last
    // response was read to its end and the server keeps the connection
    // alive. *idleMs: how long the server said it keeps an idle connection,
    // -1 when it did not say.
    virtual bool KeptAlive(int* idleMs) const = 0;
    // Called when the pool keeps the connection after its exchange: it no
    // longer answers to that exchange's Stop (FetchAbort); the exchange that
    // takes it next watches it again.
    virtual void Park() = 0;
    // For a kept connection before it is used again: false when the server
    // has closed it meanwhile (or sent something nobody asked for).
    virtual bool StillOpen() const = 0;
    // True when this exchange ran on a kept connection that the server had
    // closed: the request failed before any byte of an answer came, so the
    // server did not act on it.
    virtual bool LostOnReuse() const = 0;
    // The Set-Cookie values of the last response, in the order received;
    // the connection forgets them.
    virtual std::vector<std::string> TakeSetCookies() = 0;
    // The server (host and port of the URL) last opened.
    virtual const char* Host() const = 0;
    virtual int Port() const = 0;

    virtual ~ServerConnection() = default;
};

// A connection kind with no operation of its own: local files are read by
// the file getter and never pass through the pool.
class FileServerConnection {};
