#include "Engine/Http/HttpServerConnection.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Loading/Cookies.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <locale.h>
#include <strings.h>

const char* const httpKeywordList[] = {
    "Cache-Control", "Status", "Set-Cookie", "Location", "Connection", "Keep-Alive",
    "Content-Length", "Content-Location", "Content-Type", "Date", "Expires", "Last-Modified",
    "WWW-Authenticate", "Via", "Server", "Transfer-Encoding", "Age", "Accept-Ranges", "Etag",
    "X-Powered-By", "Warning", "P3P", nullptr,
};

namespace {

constexpr size_t kStatusLineSize = 512;
constexpr size_t kHeaderLineSize = 1024;
constexpr size_t kChunkLineSize = 1536;
constexpr int kMaxHeaderLines = 100;
constexpr size_t kMaxHeaderBlock = 64 * 1024;
constexpr size_t kMaxChunkLine = 64 * 1024;
constexpr size_t kCookieLineSize = 4096;
constexpr int kCookieMatchSize = 4086;
constexpr size_t kMaxCookieBytes = 8 * 1024;

const char kNoSocket[] = "Network error : could not create socket";
const char kNoProxy[] = "Could not connect to proxy";
const char kNoServer[] = "Could not connect to server";
const char kNotSent[] = "Could not send request to server";
const char kBadHeader[] = "Invalid HTTP header from server";
const char kReadError[] = "Error while reading data from server";
const char kTimedOut[] = "Server did not answer in time";

// Token comparison ignoring case and the optional white space around a
// header value ("chunked ", "close\t").
bool TokenEquals(const char* value, const char* token)
{
    while (*value == ' ' || *value == '\t')
        value++;
    size_t n = std::strlen(value);
    while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t'))
        n--;
    return n == std::strlen(token) && strncasecmp(value, token, n) == 0;
}

// A Content-Length: decimal digits only, at most INT32_MAX.
bool ParseLength(const char* value, int* out)
{
    while (*value == ' ' || *value == '\t')
        value++;
    if (*value < '0' || *value > '9')
        return false;
    int64_t v = 0;
    for (; *value >= '0' && *value <= '9'; value++) {
        v = v * 10 + (*value - '0');
        if (v > INT32_MAX)
            return false;
    }
    while (*value == ' ' || *value == '\t')
        value++;
    if (*value != '\0')
        return false;
    *out = int(v);
    return true;
}

// A chunk-size line: hexadecimal digits, then optional white space and an
// extension after ';' (ignored). Anything else, or more than INT32_MAX, is
// an error.
bool ParseChunkSize(const char* line, long* out)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    if (HexDigitValue(*p) < 0)
        return false;
    int64_t v = 0;
    for (; HexDigitValue(*p) >= 0; p++) {
        v = v * 16 + HexDigitValue(*p);
        if (v > INT32_MAX)
            return false;
    }
    while (*p == ' ' || *p == '\t')
        p++;
    if (*p != '\0' && *p != ';')
        return false;
    *out = long(v);
    return true;
}

// RFC 1123 dates ("Sun, 06 Nov 1994 08:49:37 GMT"). Day and month names
// are English whatever the process locale, and the time is GMT, so it is
// converted with timegm rather than as local time.
time_t ParseHttpDate(const char* name, const char* value)
{
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    struct tm t {};
    const char* end = nullptr;
    if (cLocale) {
        locale_t previous = uselocale(cLocale);
        end = strptime(value, "%a, %d %b %Y %H:%M:%S", &t);
        uselocale(previous);
    }
    if (!end) {
        DiagErr("ERROR: unknown http date format: %s\n", value);
        return 0;
    }
    time_t seconds = timegm(&t);
    if (TraceOn(0x1000)) {
        char text[64] = "";
        std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &t);
        DiagErr("COMPUTED DATE %s IS %ld, %s", name, long(seconds), text);
    }
    return seconds;
}

bool FormSafe(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*'
        || c == '-' || c == '.' || c == '_';
}

const char kHex[] = "0123456789ABCDEF";

void AppendEncoded(std::string* out, const char* src, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        unsigned char c = (unsigned char)src[i];
        if (FormSafe(c)) {
            out->push_back(char(c));
        } else {
            out->push_back('%');
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 15]);
        }
    }
}

}   // namespace

HttpServerConnection::HttpServerConnection(sockaddr_in a, bool p) : address(a), proxy(p) {}

HttpServerConnection::~HttpServerConnection()
{
    if (socket >= 0)
        ::close(socket);
    socket = -1;
    statusMessage.Free();
}

bool HttpServerConnection::Match(Url* url) const
{
    if (proxy)
        return true;
    const Protocol* p = url->GetProtocol();
    return p && p->id == kProtocolHttp && url->Port() == port && host == url->Host();
}

void HttpServerConnection::SetError(const char* message)
{
    error = true;
    statusMessage.SetLiteral(message);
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
    if (!closed && (proxy || url->Port() == port))
        return;

    CloseConnection();
    port = url->Port();
    host = url->Host();
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        DiagPerror("socket");
        socket = -1;
        SetError(kNoSocket);
        return;
    }

    int timeout = std::max(1, ConnectionMgr::Timeout());
    timeval tv {};
    tv.tv_sec = timeout / 1000;
    tv.tv_usec = (timeout % 1000) * 1000;
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

    // connect in non-blocking mode so a server that never answers the
    // handshake gives up after the time-out, then back to blocking.
    int flags = fcntl(socket, F_GETFL, 0);
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    bool timedOutConnect = false;
    if (rc < 0 && errno == EINPROGRESS) {
        pollfd p {};
        p.fd = socket;
        p.events = POLLOUT;
        int n;
        do {
            n = poll(&p, 1, timeout);
        } while (n < 0 && errno == EINTR);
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
        if (timedOutConnect)
            ReportTimeout("could not connect to");
        else
            DiagPerror("connect");
        ::close(socket);
        socket = -1;
        SetError(proxy ? kNoProxy : kNoServer);
        return;
    }
    closed = false;
    if (TraceOn(0x4000))
        DiagOut("-- OpenConnection error = %d\n", int(error));
}

const char* HttpServerConnection::MethodStr(ProtocolMethod method)
{
    switch (method) {
    case kMethodGet:
    case kMethodFormGet:
        return "GET";
    case kMethodPost:
        return "POST";
    default:
        DiagErr("ERROR : HttpServerConnection unknown method : %d\n", int(method));
        return "GET";
    }
}

int HttpServerConnection::EncodeUrl(char* dst, size_t size, const char* src)
{
    std::string out;
    AppendEncoded(&out, src, std::strlen(src));
    if (out.size() + 1 > size) {
        if (size > 0)
            dst[0] = '\0';
        return -1;
    }
    std::memcpy(dst, out.c_str(), out.size() + 1);
    return int(out.size());
}

std::string HttpServerConnection::EncodeParam(const char* param)
{
    if (TraceOn(0x4000))
        DiagOut("Encoding parameter '%s'\n", param);
    std::string out;
    const char* equals = std::strchr(param, '=');
    if (equals) {
        AppendEncoded(&out, param, size_t(equals - param));
        out.push_back('=');
        AppendEncoded(&out, equals + 1, std::strlen(equals + 1));
    } else {
        AppendEncoded(&out, param, std::strlen(param));
    }
    if (TraceOn(0x4000))
        DiagOut("Encoding result '%s'\n", out.c_str());
    return out;
}

std::string HttpServerConnection::EncodeTarget(const char* target)
{
    std::string out;
    for (const char* p = target; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c <= 0x20 || c >= 0x7F) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

void HttpServerConnection::PrepareHeader(Url* url, bool keepAlive)
{
    if (error)
        return;
    // A resource never handed over (a 204, a failed exchange) goes now.
    resource.reset();
    requestHead.clear();
    requestBody.clear();

    ProtocolMethod method = url->Method();
    requestHead += MethodStr(method);
    requestHead += ' ';
    requestHead += EncodeTarget(proxy ? url->String() : url->File());
    if (method == kMethodFormGet) {
        for (int i = 0; i < url->NbParams(); i++) {
            const char* param = url->ParamAt(i);
            requestHead += i == 0 ? '?' : '&';
            requestHead += EncodeParam(param ? param : "");
        }
    }
    requestHead += " HTTP/1.1\r\n";

    char hostAndPort[300];
    url->HostAndPortStr(hostAndPort, sizeof hostAndPort);
    requestHead += "Host: ";
    for (const char* p = hostAndPort; *p; p++)
        if (!IsControlByte(*p))
            requestHead += *p;
    requestHead += "\r\n";
    requestHead += keepAlive ? "Connection: Keep-Alive\r\n" : "Connection: Close\r\n";
    requestHead += "User-Agent: Velnor\r\n";

    // A form posted carries its fields as the body; the server needs its
    // type and length to read it (and a length of 0 when there is none).
    if (method == kMethodPost) {
        for (int i = 0; i < url->NbParams(); i++) {
            const char* param = url->ParamAt(i);
            if (i > 0)
                requestBody += '&';
            requestBody += EncodeParam(param ? param : "");
        }
        requestHead += "Content-Type: application/x-www-form-urlencoded\r\n";
        requestHead += "Content-Length: " + std::to_string(requestBody.size()) + "\r\n";
    }
    if (TraceOn(0x4000))
        DiagErr("----sending-----\n%s\n", requestHead.c_str());
}

bool HttpServerConnection::SendAll(const char* bytes, size_t length)
{
    if (socket < 0)
        return false;
    while (length > 0) {
        // MSG_NOSIGNAL: a peer that has gone must not kill the process.
        ssize_t n = ::send(socket, bytes, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            ReportTimeout("could not send to");
            return false;
        }
        if (n <= 0) {
            DiagPerror("could not send header");
            return false;
        }
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

void HttpServerConnection::SendHeader(Url* url)
{
    if (error)
        return;
    // The whole request goes in one buffer: head, cookie lines, the empty
    // line and the body.
    std::string request = requestHead;
    size_t cookieBytes = 0;
    char line[kCookieLineSize];
    for (const Cookie* c = CookiesMgr::Default.CookiesList(); c; c = c->next) {
        line[0] = '\0';
        if (!c->match(url->Host(), url->File(), line, kCookieMatchSize))
            continue;
        line[kCookieMatchSize - 1] = '\0';
        if (HasControlByte(line)) {
            DiagErr("HttpServerConnection::SendHeader: cookie %s not sent: control byte in it\n",
                c->name ? c->name : "");
            continue;
        }
        size_t n = std::strlen(line) + 2;
        if (cookieBytes + n > kMaxCookieBytes) {
            DiagErr("HttpServerConnection::SendHeader: cookie lines over %zu bytes, the rest not sent\n",
                kMaxCookieBytes);
            break;
        }
        request += line;
        request += "\r\n";
        cookieBytes += n;
    }
    request += "\r\n";
    request += requestBody;
    if (!SendAll(request.data(), request.size()))
        SetError(kNotSent);
    if (error && TraceOn(0x4000))
        DiagOut("-- SendHeader error = %d\n", int(error));
}

int HttpServerConnection::ReadByte(char* c)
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

long HttpServerConnection::ReadSome(char* buffer, size_t size)
{
    if (inStart < inEnd && buffer != inBuffer) {
        size_t n = std::min(size, inEnd - inStart);
        std::memcpy(buffer, inBuffer + inStart, n);
        inStart += n;
        return long(n);
    }
    if (timedOut || socket < 0)
        return -1;
    for (;;) {
        ssize_t n = ::recv(socket, buffer, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            timedOut = true;
            ReportTimeout("no answer from");
        }
        return long(n);
    }
}

HttpServerConnection::LineEnd HttpServerConnection::ReadLine(char* buffer, size_t size, size_t limit,
    bool* cut, size_t* received)
{
    size_t kept = 0;
    *cut = false;
    *received = 0;
    LineEnd end;
    for (;;) {
        char c;
        int r = ReadByte(&c);
        if (r <= 0) {
            end = r == 0 ? kLineClosed : kLineError;
            break;
        }
        ++*received;
        if (c == '\n') {
            end = kLineComplete;
            break;
        }
        if (*received > limit) {
            end = kLineTooLong;
            break;
        }
        if (kept + 1 < size)
            buffer[kept++] = c;
        else
            *cut = true;
    }
    if (kept > 0 && buffer[kept - 1] == '\r' && end == kLineComplete)
        kept--;
    buffer[kept] = '\0';
    return end;
}

HttpServerConnection::LineEnd HttpServerConnection::ReadHeadLine(char* buffer, size_t size, bool* cut,
    size_t* received)
{
    LineEnd end = ReadLine(buffer, size, kMaxHeaderBlock - std::min(headerBytes, kMaxHeaderBlock), cut, received);
    headerBytes += *received;
    if (end == kLineTooLong || headerBytes > kMaxHeaderBlock) {
        DiagErr("HTTP WARNING : header block larger than %zu bytes\n", kMaxHeaderBlock);
        SetError(kBadHeader);
        return kLineTooLong;
    }
    return end;
}

int HttpServerConnection::ReadHttpStatus(int* status)
{
    // Interim responses (100 Continue, 102, 103) come before the real one;
    // their header lines are read and dropped.
    for (;;) {
        char line[kStatusLineSize];
        bool cut;
        size_t got;
        LineEnd end = ReadHeadLine(line, sizeof line, &cut, &got);
        if (end == kLineTooLong)
            return -1;
        if (end != kLineComplete) {
            if (TraceOn(0x4000))
                DiagErr("Http Error :could not read status of http response %s\n", line);
            SetError(timedOut ? kTimedOut : kBadHeader);
            return -1;
        }
        const char* p = nullptr;
        if (std::strncmp(line, "HTTP/1.1", 8) == 0 || std::strncmp(line, "HTTP/1.0", 8) == 0)
            p = line + 8;
        int code = -1;
        if (p) {
            while (*p == ' ' || *p == '\t')
                p++;
            int digits = 0;
            int v = 0;
            while (*p >= '0' && *p <= '9' && digits < 4) {
                v = v * 10 + (*p - '0');
                p++;
                digits++;
            }
            if (digits == 3 && !(*p >= '0' && *p <= '9') && v >= 100)
                code = v;
        }
        if (code < 0) {
            if (TraceOn(0x4000))
                DiagErr("Http Error :incorrect http response : <%s>\n", line);
            SetError(kBadHeader);
            return -1;
        }
        if (TraceOn(0x4000))
            DiagOut("-- ReadHttpStatus error = %d - %s\n", code, p);
        if (code >= 200) {
            *status = code;
            return 0;
        }
        if (TraceOn(0x4000))
            DiagOut("HTTP interim response %d skipped\n", code);
        if (ReadHeaderLines(false) != 0) {
            if (!error)
                SetError(timedOut ? kTimedOut : kBadHeader);
            return -1;
        }
    }
}

int HttpServerConnection::ReadHeaderLines(bool parse)
{
    for (int lines = 1;; lines++) {
        char line[kHeaderLineSize];
        bool cut;
        size_t got;
        LineEnd end = ReadHeadLine(line, sizeof line, &cut, &got);
        if (end == kLineTooLong)
            return -1;
        if (end == kLineError && timedOut) {
            SetError(kTimedOut);
            return -1;
        }
        if (got == 0 || end == kLineError)
            return -1;
        char* value = nullptr;
        if (char* colon = std::strchr(line, ':')) {
            *colon = '\0';
            value = colon + 1;
            while (*value == ' ' || *value == '\t')
                value++;
        }
        if (line[0] == '\0')
            return end == kLineComplete ? 0 : -1;
        if (lines > kMaxHeaderLines) {
            DiagErr("HTTP WARNING : more than %d header lines\n", kMaxHeaderLines);
            SetError(kBadHeader);
            return -1;
        }
        if (cut)
            DiagErr("HTTP WARNING : header line longer than %zu bytes cut: %s\n", sizeof line - 1, line);
        if (parse)
            ParseHeader(line, value);
        if (end != kLineComplete)
            return -1;
    }
}

int HttpServerConnection::ReadHeader(int* status)
{
    if (error)
        return -1;
    if (!resource)
        resource.reset(new MemoryResource);

    int result = -1;
    int code = 0;
    if (ReadHttpStatus(&code) == 0) {
        *status = code;
        statusCode = code;
        resource->ok = code == 200;
        if (code != 200 && TraceOn(0x4000))
            DiagOut("HTTP status code is %d\n", code);
        result = ReadHeaderLines(true);
    }
    // Chunked coding wins over any Content-Length; without it a length that
    // is not a number leaves no way to find the end of the body.
    if (!error && !chunked && badLength) {
        SetError(kBadHeader);
        result = -1;
    }
    if (error && TraceOn(0x4000))
        DiagOut("-- ReadHeader error = %d\n", int(error));
    return result;
}

void HttpServerConnection::ParseHeader(const char* name, char* value)
{
    int index = -1;
    for (int i = 0; httpKeywordList[i]; i++) {
        if (strcasecmp(name, httpKeywordList[i]) == 0) {
            index = i;
            break;
        }
    }
    if (value && resource) {
        switch (index) {
        case kHttpLocation:
        case kHttpContentLocation:
            if (value[0] && (!resource->location || !resource->location[0]))
                resource->SetLocation(value);
            break;
        case kHttpConnection:
            if (TokenEquals(value, "close"))
                closed = true;
            break;
        case kHttpContentLength: {
            int length;
            if (ParseLength(value, &length)) {
                contentLength = length;
                badLength = false;
            } else {
                DiagErr("HTTP WARNING : invalid Content-Length: %s\n", value);
                badLength = true;
            }
            if (TraceOn(0x4000))
                DiagOut("Content-Length=%ld\n", long(contentLength));
            break;
        }
        case kHttpContentType: {
            if (char* semicolon = std::strchr(value, ';'))
                *semicolon = '\0';
            resource->SetMimeType(value);
            break;
        }
        case kHttpDate:
            resource->date = ParseHttpDate(name, value);
            break;
        case kHttpExpires:
            resource->expires = ParseHttpDate(name, value);
            break;
        case kHttpLastModified:
            resource->lastModified = ParseHttpDate(name, value);
            break;
        case kHttpTransferEncoding:
            if (TokenEquals(value, "chunked"))
                chunked = true;
            break;
        default:
            break;
        }
    }
    if ((index < 0 || index == kHttpWWWAuthenticate) && TraceOn(0x4000))
        DiagErr("HTTP WARNING : unknown header: %s VALUE %s\n", name, value ? value : "(null)");
    if (TraceOn(0x8000))
        DiagOut("Info http header %s='%s'\n", name, value ? value : "(null)");
}

long HttpServerConnection::ReadChunkSize(bool* end, bool* failed)
{
    // The empty line after each chunk's data comes first; one more is
    // tolerated, a run of them is not a chunk size.
    for (int blank = 0;; blank++) {
        char line[kChunkLineSize];
        bool cut;
        size_t got;
        LineEnd e = ReadLine(line, sizeof line, kMaxChunkLine, &cut, &got);
        if (e == kLineError) {
            *failed = true;
            return -1;
        }
        if (e == kLineTooLong) {
            DiagErr("HttpServerConnection::GetData chunk-size line longer than %zu bytes\n", kMaxChunkLine);
            *failed = true;
            return -1;
        }
        if (got == 0 || (e == kLineClosed && line[0] == '\0')) {
            *end = true;
            return -1;
        }
        if (line[0] == '\0') {
            if (blank < 2)
                continue;
            DiagErr("HttpServerConnection::GetData invalid chunk size: empty lines\n");
            *failed = true;
            return -1;
        }
        long size;
        if (!ParseChunkSize(line, &size)) {
            DiagErr("HttpServerConnection::GetData invalid chunk size: %s\n", line);
            *failed = true;
            return -1;
        }
        if (TraceOn(0x2000))
            DiagOut("ChunkSize = %ld\n", size);
        if (size == 0)
            *end = true;
        return size;
    }
}

Resource* HttpServerConnection::GetData()
{
    if (error || !resource)
        return nullptr;
    // 204 and 304 never have a body, nor does a length of 0; waiting for the
    // server to close would hang on a kept-alive connection.
    bool noBody = statusCode == 204 || statusCode == 304 || (!chunked && contentLength == 0);
    if (TraceOn(0x4000) && !noBody && contentLength < 0 && !chunked)
        DiagErr("no data size : reading until connection is closed\n");

    data.reset(new BMallocIO);
    const long cap = ConnectionMgr::MaxBodySize();
    long total = 0;
    bool end = noBody;
    bool failed = false;
    char buffer[1536];
    while (!end && !failed) {
        long amount;
        if (chunked) {
            amount = ReadChunkSize(&end, &failed);
            if (end || failed)
                break;
        } else {
            amount = contentLength >= 0 ? contentLength - total : long(sizeof buffer);
        }
        if (TraceOn(0x2000))
            DiagErr("HttpServerConnection::GetData we should recv %ld bytes\n", amount);
        long remaining = amount;
        while (remaining > 0) {
            if (total >= cap) {
                DiagErr("HttpServerConnection::GetData body larger than %ld bytes: the rest is dropped\n", cap);
                end = true;
                break;
            }
            size_t want = size_t(std::min({remaining, long(sizeof buffer), cap - total}));
            long n = ReadSome(buffer, want);
            if (n > 0) {
                if (TraceOn(0x2000))
                    DiagErr("HttpServerConnection::GetData recv %ld bytes\n", n);
                data->Write(buffer, size_t(n));
                total += n;
                remaining -= n;
            } else if (n == 0) {
                end = true;
                break;
            } else {
                if (!timedOut)
                    DiagErr("HttpServerConnection::GetData recv %ld bytes errno 0x%x %s\n", n, errno,
                        std::strerror(errno));
                failed = true;
                break;
            }
        }
        if (!chunked && contentLength >= 0 && total >= contentLength)
            end = true;
    }

    if (failed && TraceOn(0x4000))
        DiagOut("-- Warning : an error occured while http'ing data\n");
    resource->size = int32_t(total);
    if (total > 0) {
        data->Seek(0, SEEK_SET);
        resource->SetData(data.release());
        if (TraceOn(0x4000))
            DiagOut("-- GetData : got %ld bytes total\n", total);
    } else {
        data.reset();
        if (failed) {
            error = true;
            if (statusMessage.IsEmpty())
                statusMessage.SetLiteral(timedOut ? kTimedOut : kReadError);
        }
    }
    if (TraceOn(0x4000))
        DiagOut("-- GetData error = %d / size %ld- isCachedFile() %p, isStream %p\n", int(error), total,
            static_cast<const void*>(resource->CachedFile()), static_cast<void*>(resource->Data()));
    return resource.release();
}

void HttpServerConnection::CloseConnection()
{
    if (socket >= 0)
        ::close(socket);
    socket = -1;
    closed = true;
    error = false;
    timedOut = false;
    inStart = inEnd = 0;
    statusMessage.Free();
}

bool HttpServerConnection::Status(StrRef* out)
{
    if (!error)
        return true;
    out->Free();
    out->SetLiteral(statusMessage.String());
    return false;
}
