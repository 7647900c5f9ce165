/*
 * Plays the server side of HTTP over plain sockets or OpenSSL, with scripted answers. One thread
 * accepts connections and starts a worker for each, which reads a request, records it, picks the
 * answer, sends its bytes and then loops or closes as the answer says. One mutex guards the queue,
 * routes, handler, request log and worker list; it is not held during socket I/O or while a
 * handler runs. Waits for new requests and scripted pauses also watch a pipe, so one byte written
 * there ends them when the server stops or its lifetime runs out.
 */
#include "tests/Support/TestHttpServer.h"

#include "tests/Support/Loopback.h"
#include "tests/Support/TestTls.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Steady clock, so a change of the wall clock cannot move the server's deadline.
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL turns a write to a closed
// connection into an error return instead of a SIGPIPE that would end the test process.
bool SendAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

}   // namespace

std::string TestHttpRequest::Header(const char* name) const
{
    // Starts at the end of the request line, so that line is never taken for a header; the empty
    // line closing the head ends the search.
    size_t pos = head.find("\r\n");
    size_t nameLength = std::strlen(name);
    while (pos != std::string::npos) {
        size_t start = pos + 2;
        size_t end = head.find("\r\n", start);
        if (end == std::string::npos || end == start)
            break;
        std::string line = head.substr(start, end - start);
        size_t colon = line.find(':');
        // Comparing the colon's place with the name's length first rules out longer names that
        // merely begin the same: "Content" does not match "Content-Type:", whose colon is at 12,
        // not 7.
        if (colon == nameLength && strncasecmp(line.c_str(), name, nameLength) == 0)
            return Trim(line.substr(colon + 1));
        pos = end;
    }
    return "";
}

bool TestHttpRequest::HasHeader(const char* name) const
{
    // The leading line break ties the name to the start of a line, so "Host" is not found inside
    // "X-Host:".
    std::string key = "\r\n" + std::string(name) + ":";
    std::string lowerHead = head, lowerKey = key;
    for (auto& c : lowerHead)
        c = char(tolower((unsigned char)c));
    for (auto& c : lowerKey)
        c = char(tolower((unsigned char)c));
    return lowerHead.find(lowerKey) != std::string::npos;
}

const char* TestHttpResponse::Reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // A status outside the list still gets a complete status line.
    default: return "Whatever";
    }
}

TestHttpResponse TestHttpResponse::Raw(std::string bytes, After after)
{
    TestHttpResponse r;
    r.bytes = std::move(bytes);
    r.after = after;
    return r;
}

TestHttpResponse TestHttpResponse::Length(std::string body, const char* type, int status, std::string extra)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    if (type)
        head += std::string("Content-Type: ") + type + "\r\n";
    // The extra lines go in unchanged just before the empty line, so one lacking its "\r\n" would
    // run into the end of the head. For the body "<p>hi</p>" the length line says 9.
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n" + extra + "\r\n";
    return Raw(head + body, After::KeepOpen);
}

TestHttpResponse TestHttpResponse::Chunked(const std::vector<std::string>& chunks, const char* type)
{
    std::string bytes = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type
        + "\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (const std::string& c : chunks) {
        char size[32];
        // Chunk sizes are hexadecimal: 26 bytes are announced as "1a". An empty string in chunks
        // would give "0", which a client reads as the last chunk, so it ends the body there.
        std::snprintf(size, sizeof size, "%zx\r\n", c.size());
        bytes += size + c + "\r\n";
    }
    bytes += "0\r\n\r\n";
    return Raw(bytes, After::KeepOpen);
}

TestHttpResponse TestHttpResponse::UntilClose(std::string body, const char* type)
{
    // After::Close is essential here, since closing is the only sign of where the body ends.
    return Raw(std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type + "\r\nConnection: close\r\n\r\n" + body,
        After::Close);
}

TestHttpResponse TestHttpResponse::NoContent()
{
    return Raw("HTTP/1.1 204 No Content\r\n\r\n", After::KeepOpen);
}

TestHttpResponse TestHttpResponse::NotFound(std::string body)
{
    return Length(std::move(body), "text/html", 404);
}

TestHttpResponse TestHttpResponse::Redirect(int status, const char* location)
{
    return Length("", nullptr, status, std::string("Location: ") + location + "\r\n");
}

TestHttpResponse TestHttpResponse::HangUp() { return Raw("", After::Close); }

TestHttpResponse TestHttpResponse::Trickle(std::string head, std::string trickled, size_t piece, int everyMs,
    After after)
{
    TestHttpResponse r = Raw(head + trickled, after);
    // A piece of 0 turns trickling off, and Serve then sends head and body in one go.
    r.trickleFrom = head.size();
    r.pieceBytes = piece;
    r.pieceMs = everyMs;
    return r;
}

TestHttpResponse TestHttpResponse::Silent()
{
    TestHttpResponse r;
    r.silent = true;
    return r;
}

// If the pipe or the listening socket fails, no thread starts and Ok() stays false. The thread is
// started last, because it uses the descriptors set up above.
TestHttpServer::TestHttpServer(int lifetimeMs, On on) : deadlineMs(NowMs() + lifetimeMs)
{
    if (pipe2(wakeFds, O_CLOEXEC) != 0) {
        std::perror("TestHttpServer: pipe");
        return;
    }
    if (on == On::Ipv6)
        host = "[::1]";
    listenFd = on == On::Ipv6 ? ListenOnLoopback6(64, &port) : ListenOnLoopback(64, &port);
    if (listenFd < 0)
        return;
    acceptThread = std::thread([this] { AcceptLoop(); });
}

// Threads must be joined before the pipe is closed and the TLS context freed, as they use both.
TestHttpServer::~TestHttpServer()
{
    Stop();
    for (int& fd : wakeFds) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    SSL_CTX_free(tls);
}

bool TestHttpServer::UseTestTls()
{
    return UseTls(TestCertificateAuthority::Shared().Issue({"127.0.0.1"}));
}

bool TestHttpServer::UseTls(const TestCertificate& certificate)
{
    InitTestTls();
    SSL_CTX* c = SSL_CTX_new(TLS_server_method());
    if (!c || SSL_CTX_use_certificate_chain_file(c, certificate.certFile.c_str()) != 1
        || SSL_CTX_use_PrivateKey_file(c, certificate.keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        std::fprintf(stderr, "TestHttpServer: cannot use certificate %s\n", certificate.certFile.c_str());
        SSL_CTX_free(c);
        return false;
    }
    // The new context is complete before it is swapped in, so a certificate that fails to load
    // leaves the server as it was. Connections already running hold their own reference to the old
    // context, so freeing it here does not pull it from under them.
    std::lock_guard<std::mutex> l(lock);
    SSL_CTX_free(tls);
    tls = c;
    return true;
}

std::string TestHttpServer::Url(const char* path) const
{
    return Url(host, path);
}

std::string TestHttpServer::Url(const char* host, const char* path) const
{
    return std::string(tls ? "https://" : "http://") + host + ":" + std::to_string(port) + path;
}

std::string TestHttpServer::RefusedUrl(const char* path)
{
    // Binding a real server first yields a port that was free; stopping it leaves nothing
    // listening there.
    TestHttpServer closed;
    std::string url = closed.Url(path);
    closed.Stop();
    return url;
}

std::string TestHttpServer::HostAndPort() const
{
    return std::string(host) + ":" + std::to_string(port);
}

void TestHttpServer::Enqueue(TestHttpResponse response)
{
    std::lock_guard<std::mutex> l(lock);
    queue.push_back(std::move(response));
}

void TestHttpServer::Route(const std::string& target, TestHttpResponse response)
{
    std::lock_guard<std::mutex> l(lock);
    // A second answer for the same target replaces the first.
    routes[target] = std::move(response);
}

void TestHttpServer::SetHandler(std::function<TestHttpResponse(const TestHttpRequest&)> h)
{
    std::lock_guard<std::mutex> l(lock);
    handler = std::move(h);
}

std::vector<TestHttpRequest> TestHttpServer::Requests() const
{
    std::lock_guard<std::mutex> l(lock);
    // Returns a copy, since workers may append to the log as soon as the lock is released.
    return requests;
}

size_t TestHttpServer::RequestCount() const
{
    std::lock_guard<std::mutex> l(lock);
    return requests.size();
}

bool TestHttpServer::WaitForRequests(size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> l(lock);
    // Requests that came before the call count too, so it returns at once when enough are logged.
    return arrived.wait_for(l, std::chrono::milliseconds(timeoutMs), [&] { return requests.size() >= count; });
}

// Only signals and never joins, so the server's own threads can call it when the lifetime runs
// out; Stop does the joining.
void TestHttpServer::RequestStop()
{
    if (stopping.exchange(true))
        return;
    if (wakeFds[1] >= 0) {
        char c = 'x';
        // The byte is never read back, so the pipe stays readable and wakes every waiting thread,
        // not just one.
        ssize_t ignored = write(wakeFds[1], &c, 1);
        (void)ignored;
    }
}

void TestHttpServer::Stop()
{
    // A second caller waits here until the first has finished, then finds nothing left to join.
    std::lock_guard<std::mutex> s(stopLock);
    RequestStop();
    // The accept thread goes first, because until it ends it can still add workers.
    if (acceptThread.joinable())
        acceptThread.join();
    std::vector<std::thread> joining;
    {
        std::lock_guard<std::mutex> l(lock);
        // Workers are moved out and joined without the lock, since they need it themselves to log
        // a request or pick an answer.
        joining.swap(workers);
    }
    for (std::thread& t : joining)
        t.join();
    if (listenFd >= 0)
        close(listenFd);
    listenFd = -1;
}

// Every wait is cut off at the server's deadline: with 4 s of lifetime left, a 30 s wait lasts 4
// s. An fd of -1 makes it a plain pause that a stop can interrupt, and then it always returns
// false.
bool TestHttpServer::WaitReadable(int fd, int timeoutMs)
{
    long long until = std::min(NowMs() + timeoutMs, deadlineMs);
    for (;;) {
        if (stopping.load())
            return false;
        long long left = until - NowMs();
        if (left <= 0) {
            // Tells the end of the lifetime from an ordinary timeout; the first thread to notice
            // it stops the whole server.
            if (NowMs() >= deadlineMs)
                RequestStop();
            return false;
        }
        pollfd p[2] = {{wakeFds[0], POLLIN, 0}, {fd, POLLIN, 0}};
        // Waits at most a second at a time, then the loop checks the stop flag and the clock
        // again.
        int n = poll(p, fd >= 0 ? 2 : 1, int(std::min(left, 1000LL)));
        if (n < 0 && errno != EINTR)
            return false;
        if (p[0].revents)
            return false;
        if (fd >= 0 && n > 0 && p[1].revents)
            return true;
    }
}

void TestHttpServer::AcceptLoop()
{
    int number = 0;
    // 1 << 30 ms is about 12 days, so in practice the deadline or a stop ends this wait.
    while (WaitReadable(listenFd, 1 << 30)) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Connections that are hung up on take a number too, so the numbers a test sees in its
        // requests can skip.
        number++;
        // Answers go out as written, as a real server sends them.
        int noDelay = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        if (hangUpAtOnce.load()) {
            // Unread data at close makes the kernel answer with a reset.
            linger l {1, 0};
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            close(fd);
            connections++;
            continue;
        }
        connections++;
        std::lock_guard<std::mutex> l(lock);
        workers.emplace_back([this, fd, number] { Serve(fd, number); });
    }
}

TestHttpResponse TestHttpServer::Answer(const TestHttpRequest& request)
{
    std::function<TestHttpResponse(const TestHttpRequest&)> h;
    {
        std::lock_guard<std::mutex> l(lock);
        // A queued answer is used up by one request, while a routed one is copied below and stays
        // for the next.
        if (!queue.empty()) {
            TestHttpResponse r = std::move(queue.front());
            queue.pop_front();
            return r;
        }
        std::string target = request.target;
        for (const char* scheme : {"http://", "https://"}) {
            std::string self = scheme + HostAndPort();
            if (routes.find(target) == routes.end() && target.compare(0, self.size(), self) == 0)
                target.erase(0, self.size());
        }
        auto found = routes.find(target);
        if (found != routes.end())
            return found->second;
        h = handler;
    }
    // The handler runs on a copy and without the lock, so it may call Enqueue or Requests without
    // deadlock, and handlers of several connections may run at the same time.
    if (h)
        return h(request);
    return TestHttpResponse::NotFound("<html><body>no scripted answer</body></html>");
}

long TestHttpServer::Receive(int fd, SSL* ssl, char* buffer, size_t size, int waitMs)
{
    for (;;) {
        if (!ssl) {
            if (!WaitReadable(fd, waitMs))
                return 0;
            ssize_t n = recv(fd, buffer, size, 0);
            return n > 0 ? long(n) : 0;
        }
        ERR_clear_error();
        // TLS reads before it waits: OpenSSL may already hold decrypted bytes, in which case the
        // socket itself would show nothing to read. The error queue is cleared first because
        // SSL_get_error looks at it, and an old entry would distort its answer.
        int n = SSL_read(ssl, buffer, int(size));
        if (n > 0)
            return n;
        int e = SSL_get_error(ssl, n);
        if (e != SSL_ERROR_WANT_READ || !WaitReadable(fd, waitMs))
            return 0;
    }
}

bool TestHttpServer::Send(int fd, SSL* ssl, const std::string& bytes)
{
    if (!ssl)
        return SendAll(fd, bytes);
    size_t done = 0;
    while (done < bytes.size()) {
        ERR_clear_error();
        // After a want-read or want-write result done is unchanged, so the retry passes the same
        // bytes, as SSL_write requires.
        int n = SSL_write(ssl, bytes.data() + done, int(bytes.size() - done));
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        int e = SSL_get_error(ssl, n);
        // TLS may need to read before it can write, so the poll follows the direction OpenSSL
        // asked for, for up to 5 s a time.
        pollfd p {fd, short(e == SSL_ERROR_WANT_WRITE ? POLLOUT : POLLIN), 0};
        if ((e != SSL_ERROR_WANT_WRITE && e != SSL_ERROR_WANT_READ) || poll(&p, 1, 5000) <= 0)
            return false;
    }
    return true;
}

bool TestHttpServer::Handshake(int fd, SSL* ssl)
{
    for (;;) {
        ERR_clear_error();
        int rc = SSL_accept(ssl);
        if (rc == 1)
            return true;
        int e = SSL_get_error(ssl, rc);
        if (e == SSL_ERROR_WANT_READ) {
            // Waiting for the client goes through WaitReadable, so a silent client cannot hold up
            // a stop.
            if (!WaitReadable(fd, 10000))
                return false;
        } else if (e == SSL_ERROR_WANT_WRITE) {
            pollfd p {fd, POLLOUT, 0};
            if (poll(&p, 1, 5000) <= 0)
                return false;
        } else {
            // The client refused the certificate, or spoke something else.
            return false;
        }
    }
}

void TestHttpServer::Serve(int fd, int number)
{
    // A client that stops talking for this long is given up on.
    const int kIdleMs = 30000;
    SSL* ssl = nullptr;
    {
        std::lock_guard<std::mutex> l(lock);
        // The choice between TLS and plain HTTP is made once, as the connection's worker starts.
        if (tls)
            ssl = SSL_new(tls);
    }
    if (ssl) {
        // Non-blocking, so that waits go through WaitReadable and a stop
        // ends them.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
        SSL_set_fd(ssl, fd);
        if (!Handshake(fd, ssl)) {
            SSL_free(ssl);
            close(fd);
            return;
        }
    }
    const char* sni = ssl ? SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name) : nullptr;
    // Holds bytes received but not yet used. A read may bring the start of the next request along,
    // so what is left over is kept for the next round.
    std::string pending;
    char buffer[4096];
    auto readMore = [&](int waitMs) {
        long n = Receive(fd, ssl, buffer, sizeof buffer, waitMs);
        if (n <= 0)
            return false;
        pending.append(buffer, size_t(n));
        return true;
    };

    for (int sequence = 1;; sequence++) {
        size_t headEnd;
        bool ok = true;
        while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
            // Between requests a kept connection may be closed sooner.
            int wait = sequence > 1 && pending.empty() ? idleCloseMs.load() : kIdleMs;
            // A head that passes 1 MiB without its closing empty line ends the connection.
            if (pending.size() > (1u << 20) || !readMore(wait)) {
                ok = false;
                break;
            }
        }
        if (!ok)
            break;
        TestHttpRequest request;
        request.connection = number;
        request.sequence = sequence;
        request.serverName = sni ? sni : "";
        request.head = pending.substr(0, headEnd + 4);
        pending.erase(0, headEnd + 4);
        size_t sp1 = request.head.find(' ');
        // For "GET /a.html HTTP/1.1" the spaces are at 3 and 11, giving "GET" and the 7 characters
        // from 4 on. A missing first space is passed on as npos, since npos + 1 would wrap to 0.
        size_t sp2 = sp1 == std::string::npos ? sp1 : request.head.find(' ', sp1 + 1);
        if (sp2 != std::string::npos) {
            request.method = request.head.substr(0, sp1);
            request.target = request.head.substr(sp1 + 1, sp2 - sp1 - 1);
        }
        std::string lengthText = request.Header("Content-Length");
        size_t length = 0;
        if (!lengthText.empty())
            length = std::strtoul(lengthText.c_str(), nullptr, 10);
        if (length > (16u << 20))
            length = 0;
        // If the client stops short, the request is still logged with the part of the body that
        // came, and the connection then ends without an answer.
        while (pending.size() < length && ok)
            ok = readMore(kIdleMs);
        request.body = pending.substr(0, std::min(length, pending.size()));
        pending.erase(0, request.body.size());
        {
            std::lock_guard<std::mutex> l(lock);
            // Logged before the answer is chosen, so a client that has its answer can rely on the
            // request being in Requests().
            requests.push_back(request);
        }
        arrived.notify_all();
        if (!ok)
            break;

        TestHttpResponse answer = Answer(request);
        if (answer.delayMs > 0 && !stopping.load())
            WaitReadable(-1, answer.delayMs);
        if (answer.silent) {
            // Say nothing; wait for the client to give up.
            while (readMore(kIdleMs)) {
            }
            break;
        }
        bool sent = true;
        if (answer.pieceBytes == 0) {
            sent = Send(fd, ssl, answer.bytes);
        } else {
            // With a head of 40 bytes, 5 more and pieces of 2, this sends 40 at once, then 2, 2
            // and 1, with a pause before each piece.
            size_t at = std::min(answer.trickleFrom, answer.bytes.size());
            sent = at == 0 || Send(fd, ssl, answer.bytes.substr(0, at));
            for (; sent && at < answer.bytes.size(); at += answer.pieceBytes) {
                // The pause ends early only when the server stops.
                if (WaitReadable(-1, answer.pieceMs) || stopping.load())
                    break;
                sent = Send(fd, ssl, answer.bytes.substr(at, answer.pieceBytes));
            }
        }
        if (!sent)
            break;
        if (answer.after == TestHttpResponse::After::Close) {
            // FIN first, then let the client read everything and close, so
            // the end of the body is not lost to a reset.
            if (ssl)
                SSL_shutdown(ssl);
            shutdown(fd, SHUT_WR);
            while (Receive(fd, ssl, buffer, sizeof buffer, 2000) > 0) {
            }
            break;
        }
    }
    SSL_free(ssl);
    // SSL_free leaves a descriptor given by SSL_set_fd open, so it is closed here for TLS and
    // plain connections alike.
    close(fd);
}
