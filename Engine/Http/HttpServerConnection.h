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
// Limits against a hostile or broken server: status lines keep 511 bytes
// and header lines 8191, so a cookie of 4096 bytes arrives whole (the rest
// of a longer line is read and dropped, and a Set-Cookie line so cut is
// not taken); a
// NUL byte in either, more than 100 header lines or 64 KiB of header block,
// and a chunk-size line longer than 1535 bytes end the exchange; two
// Content-Length values that differ make the answer invalid; the body stops
// at ConnectionMgr::MaxBodySize().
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

#include "Engine/Base/StrRef.h"
#include "Engine/Http/ServerConnection.h"
#include "Engine/Loading/Url.h"

#include <netinet/in.h>

#include <memory>
#include <string>
#include <vector>

class BMallocIO;
class MemoryResource;
class TlsSession;

// The 22 response header names this client recognises, null-terminated; the
// index selects what ParseHeader does with the value.
extern const char* const httpKeywordList[];

enum HttpKeyword {
    kHttpCacheControl = 0, kHttpStatus, kHttpSetCookie, kHttpLocation, kHttpConnection,
    kHttpKeepAlive, kHttpContentLength, kHttpContentLocation, kHttpContentType, kHttpDate,
    kHttpExpires, kHttpLastModified, kHttpWWWAuthenticate, kHttpVia, kHttpServer,
    kHttpTransferEncoding, kHttpAge, kHttpAcceptRanges, kHttpEtag, kHttpXPoweredBy,
    kHttpWarning, kHttpP3P, kHttpKeywordCount
};

class HttpServerConnection : public ServerConnection {
public:
    // address: IPv4 address of the server, or of the proxy when proxy is true.
    HttpServerConnection(sockaddr_in address, bool proxy);

    bool Match(Url* url) const override;
    void OpenConnection(Url* url) override;
    void PrepareHeader(Url* url, bool keepAlive) override;
    void SendHeader(Url* url) override;
    int ReadHeader(int* status) override;
    void CloseConnection() override;
    Resource* GetData() override;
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

    // 0 when a status line was read (interim 1xx responses are skipped).
    int ReadHttpStatus(int* status);
    // Interprets one header line; value is null for a line without ':'.
    // cut: the line was longer than the buffer and lost its end.
    void ParseHeader(const char* name, char* value, bool cut = false);

    // Percent-encodes one form component (a name or a value) into dst, which
    // holds size bytes: every byte but ASCII letters, digits and "*-._" becomes
    // %XX (so a space is "%20" and '&', '=', '+', '#', '%' arrive as data).
    // Returns the length written, or -1 (dst then holds "") when it does not
    // fit.
    static int EncodeUrl(char* dst, size_t size, const char* src);
    // A form parameter "name=value": name and value encoded apart around
    // the first '='.
    static std::string EncodeParam(const char* param);
    // A request target: spaces, control bytes and bytes above 0x7E become
    // %XX; everything else (an existing %XX, '?', '&') is kept.
    static std::string EncodeTarget(const char* target);
    // "GET" for methods 1 and 2, "POST" for 3; others give "GET" after one
    // stderr line.
    static const char* MethodStr(ProtocolMethod method);

    // The request as it goes on the wire, without the cookie lines.
    const std::string& RequestHead() const { return requestHead; }
    bool IsProxy() const { return proxy; }
    // The response's Content-Length, -1 when the server gave none.
    int ContentLength() const { return contentLength; }

private:
    void SetError(const char* message);
    // The same with a message made for this error (a copy is kept).
    void SetErrorText(const std::string& message);
    // Asks the proxy for a tunnel to the URL's host and port; false with
    // the error set when it does not open one.
    bool OpenTunnel(Url* url);
    // The TLS handshake with the URL's host; on failure the error is set.
    void StartTls(Url* url);
    // The trailer after the last chunk, up to its empty line; false when it
    // does not come at once (the connection then cannot be used again).
    bool ReadTrailer();
    // Bytes are waiting, or arrive within ms.
    bool InputReady(int ms);
    // Waits until the socket is ready for events before the deadline.
    bool SocketReady(short events);
    // Closes the socket, if open, after letting go of it (FetchAbort).
    void CloseSocket();
    // Buffered reading: the socket is read in blocks of up to 1536 bytes;
    // lines and body bytes are taken from the block first, so no body byte
    // is lost to the line reader.
    // 1 byte read, 0 the server closed, -1 error or time-out.
    int ReadByte(char* c);
    // Up to size bytes; >0 received, 0 closed, -1 error or time-out.
    long ReadSome(char* buffer, size_t size);
    enum LineEnd { kLineComplete, kLineClosed, kLineError, kLineTooLong };
    struct LineInfo {
        bool cut = false;      // longer than the buffer: the rest was read and dropped
        bool nul = false;      // a NUL byte was among its bytes
        size_t received = 0;   // every byte taken, line end included
    };
    // Reads one line up to and including '\n', keeping at most size-1 bytes
    // of it in buffer without the line end ('\n' and a '\r' before it). More
    // than limit bytes without a line end give kLineTooLong.
    LineEnd ReadLine(char* buffer, size_t size, size_t limit, LineInfo* info);
    // One line of the response head, counted against the header block's
    // limit; a line that goes past it, or holds a NUL byte, ends the
    // exchange (kLineTooLong, with the error set and one stderr line).
    LineEnd ReadHeadLine(char* buffer, size_t size, LineInfo* info);
    bool SendAll(const char* bytes, size_t length);
    // The header lines of one response, up to the empty line; parse false
    // drops them (an interim 1xx response).
    int ReadHeaderLines(bool parse);
    // The size of the next chunk, -1 with *end or *failed set.
    long ReadChunkSize(bool* end, bool* failed);
    void ReportTimeout(const char* what);

    std::string host;            // host last opened
    int port = 0;                // port last opened
    std::string requestHead;     // built by PrepareHeader; any length
    std::string requestBody;     // the form body of a POST
    bool error = false;
    StrRef statusMessage;        // a literal or a copy made for the error
    int socket = -1;
    sockaddr_in address;
    bool proxy;
    bool secure = false;         // the connection carries https
    std::unique_ptr<TlsSession> tls;   // while a secure session runs
    bool chunked = false;
    bool closed = true;
    int contentLength = -1;      // -1: unknown
    std::unique_ptr<MemoryResource> resource;   // until GetData hands it over
    std::vector<std::string> setCookies;   // of the response, until taken
    std::unique_ptr<BMallocIO> data;

    // Status of the response, so GetData knows a 204/304 has no body.
    int statusCode = 0;
    bool badLength = false;      // a Content-Length that is not a number, or two that differ
    bool timedOut = false;
    long long deadlineMs = 0;    // the exchange must be done by then (SteadyMs)
    size_t headerBytes = 0;

    // Whether the connection may carry another exchange.
    bool reused = false;         // this exchange runs on a connection kept from an earlier one
    size_t answerBytes = 0;      // bytes received in this exchange
    bool bodyComplete = false;   // the body was read to its end, nothing more
    bool http10 = false;         // an HTTP/1.0 answer: kept alive only when it says so
    bool keepAliveToken = false; // "Connection: keep-alive"
    int serverIdleMs = -1;       // "Keep-Alive: timeout=N", -1 when not given

    char inBuffer[1536];
    size_t inStart = 0;
    size_t inEnd = 0;
};
