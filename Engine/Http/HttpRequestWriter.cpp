#include "Engine/Http/HttpRequestWriter.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/HttpDate.h"
#include "Engine/Http/HttpWire.h"
#include "Engine/Loading/Cookies.h"
#include "Engine/Loading/Resource.h"

#include <cstdint>
#include <cstring>
#include <ctime>

namespace {


bool FormSafe(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*'
        || c == '-' || c == '.' || c == '_';
}

const char kHex[] = "0123456789ABCDEF";

std::string Base64(const std::string& in)
{
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t n = uint32_t((unsigned char)in[i]) << 16;
        if (i + 1 < in.size())
            n |= uint32_t((unsigned char)in[i + 1]) << 8;
        if (i + 2 < in.size())
            n |= uint32_t((unsigned char)in[i + 2]);
        out.push_back(kDigits[(n >> 18) & 63]);
        out.push_back(kDigits[(n >> 12) & 63]);
        out.push_back(i + 1 < in.size() ? kDigits[(n >> 6) & 63] : '=');
        out.push_back(i + 2 < in.size() ? kDigits[n & 63] : '=');
    }
    return out;
}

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

const char* HttpRequestWriter::MethodStr(ProtocolMethod method)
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

int HttpRequestWriter::EncodeUrl(char* dst, size_t size, const char* src)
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

std::string HttpRequestWriter::EncodeParam(const char* param)
{
    if (TraceOn(kTraceHttp))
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
    if (TraceOn(kTraceHttp))
        DiagOut("Encoding result '%s'\n", out.c_str());
    return out;
}

std::string HttpRequestWriter::EncodeTarget(const char* target)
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

HttpRequestWriter::HttpRequestWriter(HttpWire* w) : wire(w) {}

void HttpRequestWriter::Prepare(Url* url, bool keepAlive, bool wholeUrl)
{
    requestHead.clear();
    requestBody.clear();

    ProtocolMethod method = url->Method();
    requestHead += MethodStr(method);
    requestHead += ' ';
    // User info never goes in the request line.
    std::string target = wholeUrl ? url->WithoutCredentials() : std::string(url->File());
    if (method == kMethodFormGet && url->NbParams() > 0) {
        // The form's data is the query: it replaces any the action had.
        // (A form that put its query in the location has no parameters.)
        size_t query = target.find('?');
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
    for (const char* p = hostAndPort; *p; p++)
        if (!IsControlByte(*p))
            requestHead += *p;
    requestHead += "\r\n";
    requestHead += keepAlive ? "Connection: Keep-Alive\r\n" : "Connection: Close\r\n";
    requestHead += "User-Agent: Velnor\r\n";
    // The reader undoes both (BodyDecoder).
    requestHead += "Accept-Encoding: gzip, deflate\r\n";
    // The cache asks whether its copy still holds (ReadEntityTag keeps a
    // tag to bytes that cannot end the line).
    if (!url->ifNoneMatch.empty())
        requestHead += "If-None-Match: " + url->ifNoneMatch + "\r\n";
    if (url->ifModifiedSince > 0) {
        std::string date = FormatHttpDate(url->ifModifiedSince);
        if (!date.empty())
            requestHead += "If-Modified-Since: " + date + "\r\n";
    }
    // User info goes as Basic credentials (RFC 7617), never in the target.
    if (url->HasCredentials())
        requestHead += "Authorization: Basic " + Base64(url->Username() + ":" + url->Password()) + "\r\n";

    // A form posted carries its fields as the body; the server needs its
    // type and length to read it (and a length of 0 when there is none).
    if (method == kMethodPost) {
        std::string type = url->postType;
        if (!type.empty()) {
            requestBody = url->postBody;   // encoded by the form
        } else {
            type = "application/x-www-form-urlencoded";
            for (int i = 0; i < url->NbParams(); i++) {
                const char* param = url->ParamAt(i);
                if (i > 0)
                    requestBody += '&';
                requestBody += EncodeParam(param ? param : "");
            }
        }
        requestHead += "Content-Type: " + type + "\r\n";
        requestHead += "Content-Length: " + std::to_string(requestBody.size()) + "\r\n";
    }
    if (TraceOn(kTraceHttp))
        DiagErr("----sending-----\n%s\n", requestHead.c_str());
}

bool HttpRequestWriter::Send(Url* url)
{
    // The whole request goes in one buffer: head, the cookie line, the
    // empty line and the body.
    std::string request = requestHead;
    std::string cookies = CookiesMgr::Default.CookieHeader(CookieTarget::Of(url), int64_t(std::time(nullptr)));
    if (!cookies.empty())
        request += "Cookie: " + cookies + "\r\n";
    request += "\r\n";
    request += requestBody;
    return wire->SendAll(request.data(), request.size());
}
