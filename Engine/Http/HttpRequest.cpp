// Writing a request: its head, its target and form fields, the cookie line.
#include "Engine/Http/HttpServerConnection.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/TlsSession.h"
#include "Engine/Loading/Cookies.h"
#include "Engine/Loading/Resource.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

const char kNotSent[] = "Could not send request to server";

bool FormSafe(unsigned char c)
{
    // '&', '=', '+' and '%' are not in the set: left bare in a field, they would be read as form
    // syntax. A space becomes "%20", not '+'.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*'
        || c == '-' || c == '.' || c == '_';
}

const char kHex[] = "0123456789ABCDEF";

void AppendEncoded(std::string* out, const char* src, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        // char may be signed; without the cast a byte from 0x80 up could give a negative index
        // into kHex. Byte 0xE9 becomes "%E9".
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

const char* HttpServerConnection::MethodStr(ProtocolMethod method)
{
    switch (method) {
    case kMethodGet:
    // Both are GET on the wire; they differ in PrepareHeader, which puts a form's fields into the
    // query.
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
    // All or nothing: the result must fit with its terminating zero, else dst becomes an empty
    // string and -1 is returned. "a b" becomes "a%20b" and needs a size of 6.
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
    // Only the first '=' separates name from value; later ones belong to the value, so "a=b=c"
    // becomes "a=b%3Dc".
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
        // Only bytes that would break the request line are encoded, such as spaces, line breaks
        // and non-ASCII. '%' passes unchanged, so what EncodeParam has already encoded is not
        // encoded twice.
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

// Builds the request into requestHead and requestBody without sending it. The head is left without
// its closing empty line, because SendHeader still has the cookie line to add.
void HttpServerConnection::PrepareHeader(Url* url, bool keepAlive)
{
    if (error)
        return;
    // A resource never handed over (a 204, a failed exchange) goes now.
    resource.reset();
    // These buffers outlive one exchange, and the code below appends to them, so the last
    // request's text must go first.
    setCookies.clear();
    requestHead.clear();
    requestBody.clear();

    ProtocolMethod method = url->Method();
    requestHead += MethodStr(method);
    requestHead += ' ';
    // A plain proxy is asked for the whole URL; through a tunnel the server
    // itself is spoken to.
    std::string target = proxy && !secure ? url->String() : url->File();
    if (method == kMethodFormGet) {
        // The form's data is the query: it replaces any the action had.
        size_t query = target.find('?');
        // "/find?old=1" with the field "q=a b" becomes "/find?q=a%20b". A form without fields
        // still ends in '?'.
        if (query != std::string::npos)
            target.erase(query);
        target += '?';
        for (int i = 0; i < url->NbParams(); i++) {
            const char* param = url->ParamAt(i);
            if (i > 0)
                target += '&';
            target += EncodeParam(param ? param : "");
        }
    }
    requestHead += EncodeTarget(target.c_str());
    requestHead += " HTTP/1.1\r\n";

    char hostAndPort[300];
    url->HostAndPortStr(hostAndPort, sizeof hostAndPort);
    requestHead += "Host: ";
    // Control bytes are dropped here, not encoded as in the target: a line break would end the
    // Host line early.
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
            // A null field is written as an empty one, its '&' kept.
            requestBody += EncodeParam(param ? param : "");
        }
        requestHead += "Content-Type: application/x-www-form-urlencoded\r\n";
        // The length counts the encoded bytes, so the body must be complete by now: "q=a b" is
        // sent as "q=a%20b", 7 bytes.
        requestHead += "Content-Length: " + std::to_string(requestBody.size()) + "\r\n";
    }
    if (TraceOn(0x4000))
        DiagErr("----sending-----\n%s\n", requestHead.c_str());
}

// Returns true only when all bytes were written. After false a part may already have gone out, so
// the same request cannot simply be started again on this connection.
bool HttpServerConnection::SendAll(const char* bytes, size_t length)
{
    if (socket < 0)
        return false;
    if (tls) {
        bool late = false;
        tls->SetDeadline(deadlineMs);
        if (tls->Write(bytes, length, &late))
            return true;
        // late tells a passed deadline from a failed session, so that only the former is reported
        // as a timeout.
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
        // Even after the wait, send may be interrupted or find no room, as MSG_DONTWAIT keeps it
        // from blocking. Neither is a failure: the loop waits again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (n <= 0) {
            DiagPerror("could not send header");
            return false;
        }
        // send may take only part: of 10000 bytes with 4000 taken, the next turn offers the other
        // 6000.
        bytes += n;
        length -= size_t(n);
    }
    return true;
}

// Sends what PrepareHeader built, so it must run after it. It returns nothing: a failure is
// recorded through SetError, and an error set earlier makes it do nothing.
void HttpServerConnection::SendHeader(Url* url)
{
    if (error)
        return;
    // The whole request goes in one buffer: head, the cookie line, the
    // empty line and the body.
    std::string request = requestHead;
    // Cookies are looked up at sending time and go into the local copy only, so requestHead, which
    // PrepareHeader traces, does not hold them.
    std::string cookies = CookiesMgr::Default.CookieHeader(CookieTarget::Of(url), int64_t(std::time(nullptr)));
    if (!cookies.empty())
        request += "Cookie: " + cookies + "\r\n";
    // This empty line ends the head and is needed even when no body follows.
    request += "\r\n";
    request += requestBody;
    if (!SendAll(request.data(), request.size()))
        SetError(kNotSent);
    if (error && TraceOn(0x4000))
        DiagOut("-- SendHeader error = %d\n", int(error));
}
