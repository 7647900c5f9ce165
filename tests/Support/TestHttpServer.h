#pragma once

// A small scripted HTTP server for tests, on 127.0.0.1 and a free port. It
// records every request exactly as the client sent it and answers with the
// bytes a test scripted, so a test can check the client's wire format and
// feed it any response, well-formed or not.
//
//   TestHttpServer server;
//   server.Enqueue(TestHttpResponse::Length("<p>hi</p>"));
//   ... fetch server.Url("/a.html") ...
//   EXPECT_EQ(server.Requests()[0].head, "GET /a.html HTTP/1.1\r\n...");
//
// Which answer a request gets: the next queued one (Enqueue, first in first
// out), else the one routed to its target (Route, every time; a full URL
// naming this server, as a proxy may pass on, is routed by its path), else
// the handler's (SetHandler), else a 404.
//
// With UseTls the server speaks HTTPS with the certificate given, and Url()
// gives https URLs.
//
// Threads: the server accepts on its own thread and serves each connection
// on another; every public call is safe from any thread. It stops in its
// destructor, on Stop(), or by itself when its lifetime runs out, so a test
// that forgets it never hangs.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TestCertificate;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;

struct TestHttpRequest {
    std::string head;     // request line and header lines, up to and including the empty line
    std::string body;     // the Content-Length bytes after the head
    std::string method;   // "GET"
    std::string target;   // "/a.html", or the full URL a proxy is sent
    int connection = 0;   // which connection it came on, counted from 1
    int sequence = 0;     // its place among the requests of that connection, from 1
    std::string serverName;   // the name the client gave in its TLS hello (SNI), if any

    std::string Raw() const { return head + body; }
    // Value of the first header line with that name (any case), without
    // the white space around it; empty when there is none.
    std::string Header(const char* name) const;
    bool HasHeader(const char* name) const;
};

struct TestHttpResponse {
    enum class After {
        Close,      // close the connection after the bytes
        KeepOpen,   // keep it open for the next request (or until the client closes)
    };
    std::string bytes;   // sent as they are
    After after = After::Close;
    bool silent = false;   // never answer: keep the connection open, send nothing
    int delayMs = 0;       // wait this long before answering
    // When pieceBytes is set, the bytes after the first trickleFrom go in
    // pieces this big, pieceMs apart (a server that trickles).
    size_t trickleFrom = 0;
    size_t pieceBytes = 0;
    int pieceMs = 0;

    static TestHttpResponse Raw(std::string bytes, After after = After::Close);
    // Status line "HTTP/1.1 <status> <reason>", Content-Type, Content-Length,
    // any extra header lines (each ended by "\r\n"), then the body; the
    // connection stays open.
    static TestHttpResponse Length(std::string body, const char* type = "text/html", int status = 200,
        std::string extraHeaders = "");
    // Transfer-Encoding: chunked, one chunk per string, then the last chunk;
    // the connection stays open.
    static TestHttpResponse Chunked(const std::vector<std::string>& chunks, const char* type = "text/html");
    // No length, no chunks: the body ends when the server closes.
    static TestHttpResponse UntilClose(std::string body, const char* type = "text/html");
    static TestHttpResponse NoContent();   // 204, connection kept open
    static TestHttpResponse NotFound(std::string body);   // 404 with a body and its length
    // 301, 302, 303 or 307 with a Location and an empty body (length 0).
    static TestHttpResponse Redirect(int status, const char* location);
    // head at once, then trickled in pieces of piece bytes, everyMs apart.
    static TestHttpResponse Trickle(std::string head, std::string trickled, size_t piece, int everyMs,
        After after = After::KeepOpen);
    static TestHttpResponse Silent();
    // Read the request, then close the connection without a byte of answer
    // (a server closing a kept connection just as a request comes).
    static TestHttpResponse HangUp();
    static const char* Reason(int status);
};

class TestHttpServer {
public:
    enum class On { Ipv4, Ipv6 };   // 127.0.0.1 or ::1
    // Listens at once; it stops by itself after lifetimeMs. On ::1, Ok() is
    // false when the machine has no IPv6 loopback.
    explicit TestHttpServer(int lifetimeMs = 60000, On on = On::Ipv4);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    bool Ok() const { return listenFd >= 0; }
    int Port() const { return port; }
    // Speaks TLS with this certificate from now on; call it before the
    // first connection. False when the certificate cannot be used.
    bool UseTls(const TestCertificate& certificate);
    // The same with a certificate for 127.0.0.1 from the tests' shared
    // authority, which the client trusts.
    bool UseTestTls();
    // "http://127.0.0.1:<port>" ("http://[::1]:<port>" on ::1; https with
    // TLS) followed by path.
    std::string Url(const char* path = "/") const;
    // The same with another host name for this server ("localhost").
    std::string Url(const char* host, const char* path) const;
    // "127.0.0.1:<port>" ("[::1]:<port>"), as a Host line names it.
    std::string HostAndPort() const;
    // A URL on 127.0.0.1 at a port nobody listens on any more: connecting
    // to it is refused.
    static std::string RefusedUrl(const char* path = "/");

    void Enqueue(TestHttpResponse response);
    void Route(const std::string& target, TestHttpResponse response);
    void SetHandler(std::function<TestHttpResponse(const TestHttpRequest&)> handler);

    // Hang up on every new connection before reading anything (a peer that
    // has gone away while the client is still sending).
    void SetHangUpAtOnce(bool on) { hangUpAtOnce.store(on); }
    // Close a kept connection that carries no new request for this long
    // (the default waits 30 s).
    void SetIdleCloseMs(int ms) { idleCloseMs.store(ms); }

    std::vector<TestHttpRequest> Requests() const;
    size_t RequestCount() const;
    // Waits until count requests have arrived; false after timeoutMs.
    bool WaitForRequests(size_t count, int timeoutMs) const;
    int Connections() const { return connections.load(); }

    // Closes every connection and joins the threads; safe to call twice.
    void Stop();

private:
    void AcceptLoop();
    void Serve(int fd, int number);
    TestHttpResponse Answer(const TestHttpRequest& request);
    // Waits until fd is readable or the server stops; false on stop.
    bool WaitReadable(int fd, int timeoutMs);
    // Reads what the client sent (through TLS when ssl is set), waiting at
    // most waitMs; 0 when nothing came, the client closed or the server stops.
    long Receive(int fd, SSL* ssl, char* buffer, size_t size, int waitMs);
    bool Send(int fd, SSL* ssl, const std::string& bytes);
    bool Handshake(int fd, SSL* ssl);
    void RequestStop();

    int listenFd = -1;
    int port = 0;
    const char* host = "127.0.0.1";   // as a URL names it
    int wakeFds[2] = {-1, -1};   // readable once the server stops
    std::atomic<bool> stopping{false};
    std::atomic<int> connections{0};
    std::atomic<bool> hangUpAtOnce{false};
    std::atomic<int> idleCloseMs{30000};
    SSL_CTX* tls = nullptr;
    long long deadlineMs;

    mutable std::mutex lock;
    mutable std::condition_variable arrived;
    std::deque<TestHttpResponse> queue;
    std::map<std::string, TestHttpResponse> routes;
    std::function<TestHttpResponse(const TestHttpRequest&)> handler;
    std::vector<TestHttpRequest> requests;
    std::vector<std::thread> workers;
    std::vector<int> openFds;
    std::thread acceptThread;
    std::mutex stopLock;
};
