#pragma once

// One HTTP/1.1 exchange at a time over TCP, directly with the server or
// through an HTTP proxy, in the clear ("http:") or over TLS ("https:"; through
// a proxy inside a CONNECT tunnel): the request head with the cookies that
// apply (and the form body of a POST), then the status line, the header
// lines and the body read by Content-Length, by chunks or until the server
// closes, into a MemoryResource whose ResourceInfo carries the type, size,
// dates and redirect location of the response.
//
// Once an error is recorded every later step does nothing; the status
// message says what went wrong ("Could not connect to server", "Certificate
// is for another host", ...).
//
// A response read to its end on a connection the server keeps alive leaves
// the connection open for the next exchange with the same server (see
// KeptAlive); the pool keeps it meanwhile.
//
// The request writer (HttpRequestWriter) and the response reader
// (HttpResponseReader) do the two halves over the connection's wire
// (HttpWire); the connection opens the socket, the tunnel and the TLS
// session, and says whether it can be kept.
//
// Time: the exchange as a whole, from the connect through the TLS handshake
// and the request to the end of the response head, must be done within
// ConnectionMgr::Timeout(); the body then has the same time for each 64 KiB
// of it, so a body that keeps coming is read whole while one that trickles
// (a byte a second) is given up on as soon as a silent one.
//
// A body that did not arrive whole (the server closed or stopped sending
// too early, the chunks stopped before the last one, the cap was reached)
// is handed over as far as it came with ResourceInfo::complete false.
//
// Threads: used by the one thread that took it from the pool.

#include "Engine/Http/HttpRequestWriter.h"
#include "Engine/Http/HttpResponseReader.h"
#include "Engine/Http/HttpWire.h"
#include "Engine/Http/ServerConnection.h"
#include "Engine/Loading/Url.h"

#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

class StrRef;
class TlsSession;

class HttpServerConnection : public ServerConnection {
public:
    // addresses: those of the server, or of the proxy when proxy is true,
    // tried in order (IPv6 or IPv4) until one connects within the time-out.
    HttpServerConnection(std::vector<sockaddr_storage> addresses, bool proxy);
    // One IPv4 address.
    HttpServerConnection(sockaddr_in address, bool proxy);

    bool Match(Url* url) const override;
    void OpenConnection(Url* url) override;
    void PrepareHeader(Url* url, bool keepAlive) override;
    void SendHeader(Url* url) override;
    int ReadHeader(int* status) override;
    void CloseConnection() override;
    Resource* GetData() override;
    void SetDownloadSpool(DownloadSpool* spool) override { reader.SetSpool(spool); }
    bool Status(StrRef* out) override;
    bool KeptAlive(int* idleMs) const override;
    void Park() override;
    bool StillOpen() const override;
    bool LostOnReuse() const override;
    std::vector<std::string> TakeSetCookies() override;
    const char* Host() const override { return host.c_str(); }
    int Port() const override { return port; }
    ~HttpServerConnection() override;

    // Takes a socket already connected to url's server over, as if
    // OpenConnection had opened it: the next exchange for url runs on it
    // (the fuzzer feeds answers to the reader through a socket pair).
    void AdoptSocket(int connected, Url* url);

    // The writer's encodings, under the names callers know.
    static int EncodeUrl(char* dst, size_t size, const char* src)
    {
        return HttpRequestWriter::EncodeUrl(dst, size, src);
    }
    static std::string EncodeParam(const char* param) { return HttpRequestWriter::EncodeParam(param); }
    static std::string EncodeTarget(const char* target) { return HttpRequestWriter::EncodeTarget(target); }
    static const char* MethodStr(ProtocolMethod method) { return HttpRequestWriter::MethodStr(method); }

    // The request as it goes on the wire, without the cookie lines.
    const std::string& RequestHead() const { return writer.Head(); }
    bool IsProxy() const { return proxy; }
    // The response's Content-Length, -1 when the server gave none.
    int ContentLength() const { return reader.ContentLength(); }

private:
    // Asks the proxy for a tunnel to the URL's host and port; false with
    // the error set when it does not open one.
    bool OpenTunnel(Url* url);
    // The TLS handshake with the URL's host; on failure the error is set.
    void StartTls(Url* url);
    // Closes the socket, if open, after letting go of it (FetchAbort).
    void CloseSocket();
    // Connects a new socket to one address before the deadline; false with
    // *why (an errno value) and the socket closed (the error is set when
    // the deadline passed, or when last and no socket could be made).
    bool ConnectTo(const sockaddr_storage& address, bool last, int* why, bool* timedOut);

    std::string host;            // host last opened
    int port = 0;                // port last opened
    int socket = -1;
    std::vector<sockaddr_storage> addresses;
    bool proxy;
    bool secure = false;         // the connection carries https
    std::unique_ptr<TlsSession> tls;   // while a secure session runs
    bool closed = true;
    bool reused = false;         // this exchange runs on a connection kept from an earlier one
    HttpWire wire;
    HttpRequestWriter writer;
    HttpResponseReader reader;
};
