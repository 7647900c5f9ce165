#include "Engine/Http/HttpResponseReader.h"

#include "Engine/Base/Chars.h"
#include "Engine/Base/Hex.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/BodyDecoder.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Http/HttpDate.h"
#include "Engine/Http/HttpWire.h"
#include "Engine/Http/SocketWait.h"
#include "Engine/Loading/DownloadSpool.h"
#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/Freshness.h"
#include "Engine/Loading/MimeSniff.h"
#include "Engine/Loading/PageArrival.h"
#include "Engine/Loading/PictureBudget.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

const char* const httpKeywordList[] = {
    "Cache-Control", "Status", "Set-Cookie", "Location", "Connection", "Keep-Alive",
    "Content-Length", "Content-Location", "Content-Type", "Date", "Expires", "Last-Modified",
    "WWW-Authenticate", "Via", "Server", "Transfer-Encoding", "Age", "Accept-Ranges", "Etag",
    "X-Powered-By", "Warning", "P3P", "Content-Encoding", "Content-Disposition", nullptr,
};

namespace {

constexpr size_t kStatusLineSize = 512;
constexpr size_t kHeaderLineSize = 8192;
constexpr size_t kChunkLineSize = 1536;
constexpr int kMaxHeaderLines = 100;
constexpr size_t kMaxHeaderBlock = 64 * 1024;
const char kBadHeader[] = "Invalid HTTP header from server";
const char kNoAnswer[] = "The server closed the connection without answering";
const char kReadError[] = "Error while reading data from server";
const char kTimedOut[] = "Server did not answer in time";
// How long the end of a chunked body may keep the client waiting once the
// last chunk has come: a server that keeps alive sends it at once.
constexpr int kTrailerWaitMs = 1000;
// A body of unknown length grows its buffer by doubling up to this size,
// then takes room up to the cap at once: a big body is not copied again and
// again, and room it never fills costs no memory.
constexpr long kDoublingLimit = 8 * 1024 * 1024;

// Appends the tokens of a comma-separated header value ("gzip, chunked"),
// lower case, without the white space around them or any parameters
// (";q=1"); empty members are skipped.
void AppendTokens(const char* value, std::vector<std::string>* out)
{
    for (const char* p = value; *p;) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            p++;
        std::string token;
        while (*p && *p != ',' && *p != ';' && *p != ' ' && *p != '\t')
            token += char(std::tolower(static_cast<unsigned char>(*p++)));
        while (*p && *p != ',')
            p++;
        if (!token.empty())
            out->push_back(token);
    }
}

// Whether a comma-separated header value ("keep-alive, Upgrade") holds the
// token, ignoring case.
bool HasToken(const char* value, const char* token)
{
    size_t length = std::strlen(token);
    for (const char* p = value;;) {
        while (*p == ' ' || *p == '\t' || *p == ',')
            p++;
        if (!*p)
            return false;
        const char* end = p;
        while (*end && *end != ',')
            end++;
        const char* last = end;
        while (last > p && (last[-1] == ' ' || last[-1] == '\t'))
            last--;
        if (size_t(last - p) == length && strncasecmp(p, token, length) == 0)
            return true;
        p = end;
    }
}

// The "timeout=N" parameter of a Keep-Alive header, in seconds; -1 without one.
int KeepAliveTimeout(const char* value)
{
    for (const char* p = value; *p; p++) {
        if (strncasecmp(p, "timeout=", 8) == 0 && (p == value || p[-1] == ' ' || p[-1] == ',' || p[-1] == '\t')) {
            int seconds = 0;
            int digits = 0;
            for (p += 8; *p >= '0' && *p <= '9' && digits < 6; p++, digits++)
                seconds = seconds * 10 + (*p - '0');
            return digits > 0 ? seconds : -1;
        }
    }
    return -1;
}

// A Content-Length: decimal digits, at most INT32_MAX; a list of the same
// value ("42, 42", what a proxy joining two equal fields makes) is that
// value. False for anything else, two values that differ among them.
bool ParseLength(const char* value, int* out)
{
    int64_t first = -1;
    for (const char* p = value;;) {
        while (*p == ' ' || *p == '\t')
            p++;
        if (*p < '0' || *p > '9')
            return false;
        int64_t v = 0;
        for (; *p >= '0' && *p <= '9'; p++) {
            v = v * 10 + (*p - '0');
            if (v > INT32_MAX)
                return false;
        }
        while (*p == ' ' || *p == '\t')
            p++;
        if (first >= 0 && v != first)
            return false;
        first = v;
        if (*p == '\0')
            break;
        if (*p++ != ',')
            return false;
    }
    *out = int(first);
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

// A "Basic" challenge among those of a WWW-Authenticate value (RFC 7617):
// true with its realm ("" when none), unquoted.
bool ParseBasicChallenge(const char* value, std::string* realm)
{
    for (const char* p = value; *p; p++) {
        if (strncasecmp(p, "basic", 5) != 0 || (p != value && p[-1] != ' ' && p[-1] != ',' && p[-1] != '\t')
            || (p[5] != '\0' && p[5] != ' ' && p[5] != '\t' && p[5] != ','))
            continue;
        realm->clear();
        const char* r = p + 5;
        while (*r == ' ' || *r == '\t')
            r++;
        if (strncasecmp(r, "realm=", 6) == 0) {
            r += 6;
            if (*r == '"') {
                for (r++; *r && *r != '"'; r++) {
                    if (*r == '\\' && r[1])
                        r++;
                    realm->push_back(*r);
                }
            } else {
                while (*r && *r != ',' && *r != ' ' && *r != '\t')
                    realm->push_back(*r++);
            }
        }
        return true;
    }
    return false;
}

// A date header in any of the three HTTP forms (HttpDate.h) into *out.
// One that cannot be read gives one line and leaves *out: a Date stays the
// time the answer came (RFC 9110 section 6.6.1), a Last-Modified stays
// none, and an Expires is made 1, long past, as RFC 9111 section 5.3 says
// of an invalid one ("0" included).
void ReadDateHeader(const char* name, const char* value, time_t* out)
{
    time_t seconds = 0;
    if (!ParseHttpDate(value, &seconds)) {
        DiagErr("ERROR: unknown http date format: %s\n", value);
        return;
    }
    if (TraceOn(kTraceHttpDates)) {
        struct tm t {};
        char text[64] = "";
        if (gmtime_r(&seconds, &t))
            std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y\n", &t);
        DiagErr("COMPUTED DATE %s IS %ld, %s", name, long(seconds), text);
    }
    *out = seconds;
}

}   // namespace

HttpResponseReader::HttpResponseReader(HttpWire* w) : wire(w) {}

HttpResponseReader::~HttpResponseReader() = default;

void HttpResponseReader::Start()
{
    contentLength = -1;
    ageHeader = -1;
    data.reset();
    transferCodings.clear();
    contentCodings.clear();
    decoder.reset();
    chunked = false;
    badLength = false;
    statusCode = 0;
    headerBytes = 0;
    bodyComplete = false;
    http10 = false;
    keepAliveToken = false;
    closeAsked = false;
    serverIdleMs = -1;
}

void HttpResponseReader::DropResource() { resource.reset(); }

std::vector<std::string> HttpResponseReader::TakeSetCookies()
{
    std::vector<std::string> taken;
    taken.swap(setCookies);
    return taken;
}

HttpResponseReader::LineEnd HttpResponseReader::ReadLine(char* buffer, size_t size, size_t limit,
    LineInfo* info)
{
    size_t kept = 0;
    *info = LineInfo();
    LineEnd end;
    for (;;) {
        char c;
        int r = wire->ReadByte(&c);
        if (r <= 0) {
            end = r == 0 ? kLineClosed : kLineError;
            break;
        }
        info->received++;
        if (c == '\n') {
            end = kLineComplete;
            break;
        }
        if (info->received > limit) {
            end = kLineTooLong;
            break;
        }
        if (c == '\0')
            info->nul = true;
        if (kept + 1 < size)
            buffer[kept++] = c;
        else
            info->cut = true;
    }
    if (kept > 0 && buffer[kept - 1] == '\r' && end == kLineComplete)
        kept--;
    buffer[kept] = '\0';
    return end;
}

HttpResponseReader::LineEnd HttpResponseReader::ReadHeadLine(char* buffer, size_t size, LineInfo* info)
{
    LineEnd end = ReadLine(buffer, size, kMaxHeaderBlock - std::min(headerBytes, kMaxHeaderBlock), info);
    headerBytes += info->received;
    if (end == kLineTooLong || headerBytes > kMaxHeaderBlock) {
        DiagErr("HTTP WARNING : header block larger than %zu bytes\n", kMaxHeaderBlock);
        wire->SetError(kBadHeader);
        return kLineTooLong;
    }
    // A NUL would cut the text short of what the server sent: the head is
    // not one this client can read.
    if (info->nul) {
        DiagErr("HTTP WARNING : NUL byte in the response head: %s\n", buffer);
        wire->SetError(kBadHeader);
        return kLineTooLong;
    }
    return end;
}

int HttpResponseReader::ReadHttpStatus(int* status)
{
    // Interim responses (100 Continue, 102, 103) come before the real one;
    // their header lines are read and dropped.
    for (;;) {
        char line[kStatusLineSize];
        LineInfo info;
        LineEnd end = ReadHeadLine(line, sizeof line, &info);
        if (end == kLineTooLong)
            return -1;
        if (end != kLineComplete) {
            if (TraceOn(kTraceHttp))
                DiagErr("Http Error :could not read status of http response %s\n", line);
            // Closed or reset before a byte of the answer: the server ended
            // the connection, it did not send a bad head.
            wire->SetError(wire->TimedOut() ? kTimedOut : info.received == 0 ? kNoAnswer : kBadHeader);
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
            if (TraceOn(kTraceHttp))
                DiagErr("Http Error :incorrect http response : <%s>\n", line);
            wire->SetError(kBadHeader);
            return -1;
        }
        if (TraceOn(kTraceHttp))
            DiagOut("-- ReadHttpStatus error = %d - %s\n", code, p);
        if (code >= 200) {
            http10 = line[7] == '0';
            *status = code;
            return 0;
        }
        if (TraceOn(kTraceHttp))
            DiagOut("HTTP interim response %d skipped\n", code);
        if (ReadHeaderLines(false) != 0) {
            if (!wire->Failed())
                wire->SetError(wire->TimedOut() ? kTimedOut : kBadHeader);
            return -1;
        }
    }
}

int HttpResponseReader::ReadHeaderLines(bool parse)
{
    for (int lines = 1;; lines++) {
        char line[kHeaderLineSize];
        LineInfo info;
        LineEnd end = ReadHeadLine(line, sizeof line, &info);
        if (end == kLineTooLong)
            return -1;
        if (end == kLineError && wire->TimedOut()) {
            wire->SetError(kTimedOut);
            return -1;
        }
        if (info.received == 0 || end == kLineError)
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
            wire->SetError(kBadHeader);
            return -1;
        }
        if (info.cut)
            DiagErr("HTTP WARNING : header line longer than %zu bytes cut: %s\n", sizeof line - 1, line);
        if (parse)
            ParseHeader(line, value, info.cut);
        if (end != kLineComplete)
            return -1;
    }
}

int HttpResponseReader::ReadHeader(int* status)
{
    if (wire->Failed())
        return -1;
    if (!resource)
        resource.reset(new MemoryResource);

    int result = -1;
    int code = 0;
    // The request has just gone: its time, and the head's arrival below,
    // give the answer its age.
    const time_t requested = std::time(nullptr);
    if (ReadHttpStatus(&code) == 0) {
        *status = code;
        statusCode = code;
        resource->ok = code == 200;
        resource->status = code;
        if (code != 200 && TraceOn(kTraceHttp))
            DiagOut("HTTP status code is %d\n", code);
        result = ReadHeaderLines(true);
        if (result == 0 && !SetUpCodings())
            result = -1;
        SetAge(&resource->policy, resource->date, requested, std::time(nullptr), ageHeader);
    }
    // A transfer coding wins over any Content-Length; without one a length
    // that is not a number leaves no way to find the end of the body.
    if (!wire->Failed() && transferCodings.empty() && badLength) {
        wire->SetError(kBadHeader);
        result = -1;
    }
    // A 204 or 304 ends with its head: the exchange is complete even when
    // GetData is not asked for the (absent) body.
    if (result == 0 && !wire->Failed() && (statusCode == 204 || statusCode == 304))
        bodyComplete = true;
    if (wire->Failed() && TraceOn(kTraceHttp))
        DiagOut("-- ReadHeader error = %d\n", int(wire->Failed()));
    return result;
}

void HttpResponseReader::ParseHeader(const char* name, char* value, bool cut)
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
            if (HasToken(value, "close"))
                closeAsked = true;
            if (HasToken(value, "keep-alive"))
                keepAliveToken = true;
            break;
        case kHttpKeepAlive: {
            int seconds = KeepAliveTimeout(value);
            if (seconds >= 0)
                serverIdleMs = seconds > 1000000 ? 1000000000 : seconds * 1000;
            break;
        }
        case kHttpContentLength: {
            // Two lengths that differ leave no way to know where the body
            // ends: the answer is invalid (unless chunked, which wins).
            int length;
            if (!ParseLength(value, &length)) {
                DiagErr("HTTP WARNING : invalid Content-Length: %s\n", value);
                badLength = true;
            } else if (contentLength >= 0 && length != contentLength) {
                DiagErr("HTTP WARNING : Content-Length %d after Content-Length %d\n", length, contentLength);
                badLength = true;
            } else {
                contentLength = length;
            }
            if (TraceOn(kTraceHttp))
                DiagOut("Content-Length=%ld\n", long(contentLength));
            break;
        }
        case kHttpContentType: {
            resource->SetContentType(value);
            break;
        }
        case kHttpDate:
            ReadDateHeader(name, value, &resource->date);
            break;
        case kHttpExpires:
            // 0 means none: an Expires at or before the epoch is long past.
            resource->expires = 1;
            ReadDateHeader(name, value, &resource->expires);
            if (resource->expires <= 0)
                resource->expires = 1;
            break;
        case kHttpLastModified:
            ReadDateHeader(name, value, &resource->lastModified);
            break;
        case kHttpWWWAuthenticate:
            if (ParseBasicChallenge(value, &resource->authRealm))
                resource->asksBasicAuth = true;
            break;
        case kHttpCacheControl:
            ReadCacheControl(value, &resource->policy);
            break;
        case kHttpAge:
            // The first one counts.
            if (ageHeader < 0 && !ReadAge(value, &ageHeader))
                DiagErr("HTTP WARNING : invalid Age: %s\n", value);
            break;
        case kHttpEtag:
            if (resource->policy.etag.empty())
                resource->policy.etag = ReadEntityTag(value);
            break;
        case kHttpSetCookie:
            // A cookie cut short would be stored as a different one.
            if (!cut)
                setCookies.emplace_back(value);
            break;
        case kHttpTransferEncoding:
            // Several lines make one list (RFC 9110 section 5.3).
            AppendTokens(value, &transferCodings);
            break;
        case kHttpContentEncoding:
            AppendTokens(value, &contentCodings);
            break;
        case kHttpContentDisposition:
            if (resource->disposition.empty())
                resource->disposition = value;
            break;
        default:
            break;
        }
    }
    if ((index < 0 || index == kHttpWWWAuthenticate) && TraceOn(kTraceHttp))
        DiagErr("HTTP WARNING : unknown header: %s VALUE %s\n", name, value ? value : "(null)");
    if (TraceOn(kTraceHttpHeaders))
        DiagOut("Info http header %s='%s'\n", name, value ? value : "(null)");
}

bool HttpResponseReader::SetUpCodings()
{
    std::vector<BodyDecoder::Coding> codings;
    // RFC 9112 section 6.1: chunked comes last, once; before it only
    // codings this client can undo. Without chunked last the body runs
    // until the server closes.
    for (size_t i = 0; i < transferCodings.size(); i++) {
        const std::string& name = transferCodings[i];
        BodyDecoder::Coding coding;
        if (name == "chunked" && i + 1 == transferCodings.size()) {
            chunked = true;
        } else if (name != "chunked" && BodyDecoder::CodingNamed(name, &coding)) {
            codings.push_back(coding);
        } else {
            DiagErr("HTTP WARNING : transfer coding %s cannot be read\n", name.c_str());
            wire->SetErrorText("The server sent the page in a transfer coding this browser cannot read ("
                + name + (name == "chunked" ? " before another" : "") + ")");
            return false;
        }
    }
    // A content coding the client does not know leaves the body as sent:
    // it was not asked for, and the bytes may still be of use.
    std::vector<BodyDecoder::Coding> content;
    for (const std::string& name : contentCodings) {
        BodyDecoder::Coding coding;
        if (name == "identity")
            continue;
        if (!BodyDecoder::CodingNamed(name, &coding)) {
            DiagErr("HTTP WARNING : content coding %s unknown: the body is kept as sent\n", name.c_str());
            content.clear();
            break;
        }
        content.push_back(coding);
    }
    // The content codings were applied before the transfer codings.
    codings.insert(codings.begin(), content.begin(), content.end());
    if (!codings.empty())
        decoder = std::make_unique<BodyDecoder>(std::move(codings));
    return true;
}

long HttpResponseReader::ReadChunkSize(bool* end, bool* failed)
{
    // The empty line after each chunk's data comes first; one more is
    // tolerated, a run of them is not a chunk size.
    for (int blank = 0;; blank++) {
        char line[kChunkLineSize];
        LineInfo info;
        LineEnd e = ReadLine(line, sizeof line, sizeof line, &info);
        if (e == kLineError) {
            *failed = true;
            return -1;
        }
        // The digits may lie past what the buffer kept: "000...0001" cut
        // short would read as the last chunk.
        if (e == kLineTooLong || info.cut) {
            DiagErr("HttpServerConnection::GetData chunk-size line longer than %zu bytes\n", sizeof line - 1);
            *failed = true;
            return -1;
        }
        if (info.received == 0 || (e == kLineClosed && line[0] == '\0')) {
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
        if (info.nul || !ParseChunkSize(line, &size)) {
            DiagErr("HttpServerConnection::GetData invalid chunk size: %s\n", line);
            *failed = true;
            return -1;
        }
        if (TraceOn(kTraceHttpBody))
            DiagOut("ChunkSize = %ld\n", size);
        if (size == 0)
            *end = true;
        return size;
    }
}

bool HttpResponseReader::ReadTrailer()
{
    for (int lines = 0; lines <= kMaxHeaderLines; lines++) {
        if (!wire->InputReady(std::min(kTrailerWaitMs, ConnectionMgr::Timeout())))
            return false;
        char line[kHeaderLineSize];
        LineInfo info;
        if (ReadLine(line, sizeof line, kMaxHeaderBlock, &info) != kLineComplete)
            return false;
        if (line[0] == '\0')
            return true;
    }
    return false;
}

Resource* HttpResponseReader::GetData(const char* host, int port)
{
    if (wire->Failed() || !resource)
        return nullptr;
    // A transfer coding wins over any Content-Length (RFC 9112 6.3): the
    // body ends with its last chunk, or when the server closes.
    const long length = transferCodings.empty() ? contentLength : -1;
    // 204 and 304 never have a body, nor does a length of 0; waiting for the
    // server to close would hang on a kept-alive connection.
    bool noBody = statusCode == 204 || statusCode == 304 || (!chunked && length == 0);
    if (TraceOn(kTraceHttp) && !noBody && length < 0 && !chunked)
        DiagErr("no data size : reading until connection is closed\n");

    data.reset(new BMallocIO);
    // A picture of a page stops sooner: at what its decoder takes, or what
    // is left of its page's budget.
    const int64_t limit = PictureBudget::LimitOfThisThread();
    const long cap = limit > 0 ? long(std::min<int64_t>(limit, ConnectionMgr::MaxBodySize()))
                               : long(ConnectionMgr::MaxBodySize());
    long total = 0;   // bytes of the body as they came over the wire
    long kept = 0;    // bytes kept: the body decoded
    bool end = noBody;
    bool failed = false;
    bool capped = false;
    bool broken = false;   // the coded data did not decode
    bool serverClosed = false;
    bool lastChunk = false;

    // The navigation's window follows the body as it comes.
    PageArrival::ReportHead(statusCode, resource->location && statusCode >= 300 && statusCode < 400,
        resource->mimeType, resource->charset, resource->disposition, chunked ? -1 : length);

    // A navigation's answer that is no page goes to its download file: at
    // once when the head says so, else once its first bytes have told.
    DownloadFile* file = nullptr;
    bool judging = false;
    // Starts the download, the bytes kept so far first; false (the
    // exchange failed) when no file can be made.
    auto startDownload = [&]() {
        std::string why;
        if (!spool->Start(*resource, length >= 0 && !decoder ? int64_t(length) : -1, &why)) {
            wire->SetErrorText(why);
            failed = true;
            return false;
        }
        file = &spool->File();
        PageArrival::ReportDownload();
        if (kept > 0 && !file->Write(static_cast<const char*>(data->Buffer()), size_t(kept)))
            failed = true;
        data.reset(new BMallocIO);
        return !failed;
    };
    if (spool && !noBody) {
        DownloadSpool::Verdict v = spool->Judge(*resource, nullptr, 0, false);
        if (v == DownloadSpool::Verdict::kDownload)
            startDownload();
        judging = v == DownloadSpool::Verdict::kUndecided;
    }
    // A body of known length gets its room at once: it is never copied to
    // grow (room a short body leaves unused is given back below). A coded
    // body's length says nothing of what it decodes to.
    bool reserved = false;
    if (!noBody && !chunked && length > 0 && !decoder && !file && !judging) {
        data->Reserve(size_t(std::min<long>(length, cap)));
        reserved = true;
    }
    // Keeps decoded (or plain) bytes up to the cap, or writes them to the
    // download; false once the cap is reached or memory or the disk fails.
    auto keep = [&](const char* bytes, size_t n) {
        if (file) {
            if (!file->Write(bytes, n)) {
                failed = true;
                return false;
            }
            kept += long(n);
            return true;
        }
        if (kept + long(n) > cap) {
            n = size_t(cap - kept);
            capped = true;
        }
        if (!reserved && kept + long(n) > kDoublingLimit) {
            data->Reserve(size_t(cap));
            reserved = true;
        }
        if (n > 0 && data->Write(bytes, n) != ssize_t(n)) {
            DiagErr("HttpServerConnection::GetData no memory for %ld bytes of body\n", kept + long(n));
            failed = true;
            return false;
        }
        kept += long(n);
        PageArrival::ReportBody(bytes, n, total);
        if (judging && size_t(kept) >= MimeSniff::kHeaderBytes) {
            judging = false;
            const auto* head = static_cast<const unsigned char*>(data->Buffer());
            if (spool->Judge(*resource, head, size_t(kept), false) == DownloadSpool::Verdict::kDownload)
                return startDownload();
        }
        return !capped;
    };
    char buffer[1536];
    while (!end && !failed && !capped && !broken) {
        long amount;
        if (chunked) {
            amount = ReadChunkSize(&end, &failed);
            lastChunk = end && amount == 0;
            if (end || failed)
                break;
        } else {
            amount = length >= 0 ? length - total : long(sizeof buffer);
        }
        if (TraceOn(kTraceHttpBody))
            DiagErr("HttpServerConnection::GetData we should recv %ld bytes\n", amount);
        long remaining = amount;
        while (remaining > 0) {
            // A download is held to its own limit by its file.
            const long wireCap = file ? LONG_MAX : cap;
            if (total >= wireCap) {
                capped = true;
                break;
            }
            size_t want = size_t(std::min({remaining, long(sizeof buffer), wireCap - total}));
            long n = wire->ReadSome(buffer, want);
            if (n > 0) {
                if (TraceOn(kTraceHttpBody))
                    DiagErr("HttpServerConnection::GetData recv %ld bytes\n", n);
                total += n;
                remaining -= n;
                bool more;
                if (decoder) {
                    BodyDecoder::Result r = decoder->Feed(buffer, size_t(n), keep);
                    broken = r == BodyDecoder::Result::kBroken;
                    more = r == BodyDecoder::Result::kOk;
                } else {
                    more = keep(buffer, size_t(n));
                }
                if (!more)
                    break;
                // The time-out bounds each wait for the next bytes, never
                // the whole body: one that keeps coming, however slowly,
                // is not cut.
                wire->ExtendDeadline(SteadyMs() + std::max(1, ConnectionMgr::Timeout()));
            } else if (n == 0) {
                serverClosed = true;
                end = true;
                break;
            } else {
                if (!wire->TimedOut())
                    DiagErr("HttpServerConnection::GetData recv %ld bytes errno 0x%x %s\n", n, errno,
                        std::strerror(errno));
                failed = true;
                break;
            }
        }
        if (!chunked && length >= 0 && total >= length)
            end = true;
    }
    // A short answer whose first bytes never filled the sniffing header is
    // judged on what there is.
    if (judging && !failed) {
        const auto* head = static_cast<const unsigned char*>(data->Buffer());
        if (spool->Judge(*resource, head, size_t(kept), true) == DownloadSpool::Verdict::kDownload)
            startDownload();
    }
    // Whether the body is all the server meant to send: its length, its
    // last chunk, or (without either) the close, before any fault or the
    // cap; a coded body also to the end of its data.
    bool whole;
    if (noBody)
        whole = true;
    else if (failed || capped || broken)
        whole = false;
    else if (chunked)
        whole = lastChunk;
    else if (length >= 0)
        whole = total == length;
    else
        whole = serverClosed;
    const bool codedShort = whole && decoder && total > 0 && !decoder->Finished();
    if (codedShort)
        whole = false;
    // Only a body whose end the answer itself marked, read to that end,
    // leaves the connection fit for another exchange.
    if (!failed && !capped && !broken) {
        if (noBody)
            bodyComplete = true;
        else if (chunked)
            bodyComplete = lastChunk && ReadTrailer();
        else
            bodyComplete = length >= 0 && total == length;
    }
    if (!whole)
        resource->complete = false;
    if (!whole && (kept > 0 || !failed)) {
        // One line says what was kept and why it ends there.
        std::string why;
        if (capped)
            why = ", stopped at the size limit of " + std::to_string(cap) + " bytes" + (decoder ? " decoded" : "");
        else if (broken)
            why = ", " + decoder->Error();
        else if (codedShort)
            why = ", its compressed data ends too soon";
        else if (wire->TimedOut())
            why = ", the server did not send the rest in time";
        else if (chunked)
            why = ", the last chunk never came";
        else if (length >= 0)
            why = ", fewer than announced";
        else if (file && !file->Error().empty())
            why = ", " + file->Error();
        DiagErr("HttpServerConnection: the body from %s:%d is incomplete: %ld bytes%s\n", host, port, kept,
            why.c_str());
    }
    if (failed && TraceOn(kTraceHttp))
        DiagOut("-- Warning : an error occured while http'ing data\n");
    if (file) {
        // The body is in the download folder (or, cut short, gone from it):
        // the resource says which download it was.
        std::string why = FetchAborted() ? std::string(kFetchStopped)
            : broken                     ? decoder->Error()
            : codedShort                 ? std::string("its compressed data ends too soon")
            : wire->TimedOut()           ? std::string("the server did not send the rest in time")
            : chunked                    ? std::string("the last chunk never came")
            : length >= 0                ? std::string("the server sent fewer bytes than it announced")
                                         : std::string("the connection failed");
        file->Finish(whole, why);
        resource->downloadId = file->Id();
        resource->size = int32_t(std::min<long>(kept, INT32_MAX));
        data.reset();
        return resource.release();
    }
    resource->size = int32_t(kept);
    if (kept > 0) {
        // Room the body did not use is given back, copying at most half of it.
        if (data->Capacity() / 2 >= size_t(kept))
            data->Trim();
        data->Seek(0, SEEK_SET);
        resource->SetData(data.release());
        if (TraceOn(kTraceHttp))
            DiagOut("-- GetData : got %ld bytes total\n", kept);
    } else {
        data.reset();
        if (failed)
            wire->SetErrorIfNone(wire->TimedOut() ? kTimedOut : kReadError);
    }
    if (TraceOn(kTraceHttp))
        DiagOut("-- GetData error = %d / size %ld- isCachedFile() %p, isStream %p\n", int(wire->Failed()), kept,
            static_cast<const void*>(resource->CachedFile()), static_cast<void*>(resource->Data()));
    return resource.release();
}
