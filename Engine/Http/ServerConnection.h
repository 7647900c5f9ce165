#pragma once

// A connection to a server that fetches one resource per exchange. The pool
// (ConnectionMgr) hands connections out and takes them back; httpGetter
// drives the exchange in this order: OpenConnection, PrepareHeader,
// SendHeader, ReadHeader, GetData (unless the status is 204), Status.
//
// Threads: a connection is used by the one thread that took it from the pool.

#include "Engine/Forward.h"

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
    // True when no error is recorded; otherwise *out shares the message.
    virtual bool Status(StrRef* out) = 0;

    virtual ~ServerConnection() = default;
};

// A connection kind with no operation of its own: local files are read by
// the file getter and never pass through the pool.
class FileServerConnection {};
