#pragma once

// Writes the requests of one HTTP connection: the request head (method,
// target, Host, the connection's wish to be kept, the codings the reader
// undoes, the cache's question whether its copy still holds, and for a POST
// the form fields' type and length), then, at sending, the cookie lines that apply,
// the empty line and the form body, all in one piece.
//
// Threads: used by the one thread that runs the exchange.

#include "Engine/Loading/Url.h"

#include <cstddef>
#include <string>

class HttpWire;

class HttpRequestWriter {
public:
    explicit HttpRequestWriter(HttpWire* wire);   // not owned

    // Builds the head and body for url. wholeUrl: the target is the whole
    // URL (a plain proxy is asked for it), else its path and query.
    void Prepare(Url* url, bool keepAlive, bool wholeUrl);
    // Sends the head with url's cookie lines, the empty line and the body;
    // false when the wire failed.
    bool Send(Url* url);

    // The request as it goes on the wire, without the cookie lines.
    const std::string& Head() const { return requestHead; }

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

private:
    HttpWire* wire;              // not owned
    std::string requestHead;     // any length
    std::string requestBody;     // the form body of a POST
};
