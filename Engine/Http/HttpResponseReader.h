#pragma once

// Reads the responses of one HTTP connection: the status line (interim 1xx
// responses skipped), the header lines, and the body by Content-Length, by
// chunks or until the server closes, into a MemoryResource whose
// ResourceInfo carries the type, size, dates and redirect location.
//
// Codings: a body compressed with gzip or deflate, as Content-Encoding or
// as a transfer coding before chunked ("Transfer-Encoding: gzip, chunked"),
// is decoded as it arrives (BodyDecoder) and kept decoded; a stream that
// breaks ends the body there, incomplete. A transfer coding this client
// cannot undo, or chunked anywhere but last, makes the answer an error
// (its body is never read as the page); an unknown content coding leaves
// the body as it was sent, with one line. The cap holds for the decoded
// body as for the bytes on the wire.
//
// Limits against a hostile or broken server: status lines keep 511 bytes
// and header lines 8191, so a cookie of 4096 bytes arrives whole (the rest
// of a longer line is read and dropped, and a Set-Cookie line so cut is
// not taken); a
// NUL byte in either, more than 100 header lines or 64 KiB of header block,
// and a chunk-size line longer than 1535 bytes end the exchange; two
// Content-Length values that differ make the answer invalid; the body stops
// at ConnectionMgr::MaxBodySize(), a page's picture at the limit its
// PictureBudget sets for the thread. The body has the connection's time-out
// for each 64 KiB of it.
//
// The answer to a navigation is read through its DownloadSpool (SetSpool):
// a successful answer that is no page (a PDF, an archive, an attachment)
// is written to its download file as it arrives, not held in memory, and
// the resource handed over holds no data, only the download's number
// (ResourceInfo::downloadId). Such a body is held to DownloadFile::kMaxBytes
// instead of the cap.
//
// Threads: used by the one thread that runs the exchange.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class BMallocIO;
class BodyDecoder;
class DownloadSpool;
class HttpWire;
class MemoryResource;
class Resource;

// The response header names this client recognises, null-terminated; the
// index selects what ParseHeader does with the value.
extern const char* const httpKeywordList[];

enum HttpKeyword {
    kHttpCacheControl = 0, kHttpStatus, kHttpSetCookie, kHttpLocation, kHttpConnection,
    kHttpKeepAlive, kHttpContentLength, kHttpContentLocation, kHttpContentType, kHttpDate,
    kHttpExpires, kHttpLastModified, kHttpWWWAuthenticate, kHttpVia, kHttpServer,
    kHttpTransferEncoding, kHttpAge, kHttpAcceptRanges, kHttpEtag, kHttpXPoweredBy,
    kHttpWarning, kHttpP3P, kHttpContentEncoding, kHttpContentDisposition, kHttpKeywordCount
};

class HttpResponseReader {
public:
    explicit HttpResponseReader(HttpWire* wire);   // not owned
    ~HttpResponseReader();

    // Forgets what the last response said: a new one is read next.
    void Start();
    // Drops a resource never handed over (a 204, a failed exchange).
    void DropResource();
    // The next bodies are judged by spool (not owned; null: none), until
    // it is set again.
    void SetSpool(DownloadSpool* s) { spool = s; }

    // 0 when a status line was read (interim 1xx responses are skipped).
    int ReadHttpStatus(int* status);
    // The header lines of one response, up to the empty line; parse false
    // drops them (an interim 1xx response, a proxy's answer to CONNECT).
    int ReadHeaderLines(bool parse);
    // Status line and header lines; 0 on success, -1 otherwise.
    int ReadHeader(int* status);
    // Interprets one header line; value is null for a line without ':'.
    // cut: the line was longer than the buffer and lost its end.
    void ParseHeader(const char* name, char* value, bool cut = false);
    // The Set-Cookie values of the last response, in the order received;
    // the reader forgets them.
    std::vector<std::string> TakeSetCookies();
    // The body into the resource, which the caller then owns; null after
    // an error. host and port name the server in the line about a body
    // that did not arrive whole.
    Resource* GetData(const char* host, int port);

    // The response's Content-Length, -1 when the server gave none.
    int ContentLength() const { return contentLength; }
    // The body was read to its end, nothing more.
    bool BodyComplete() const { return bodyComplete; }
    // The answer lets the connection carry another exchange as far as its
    // words go: not "Connection: close", and an HTTP/1.0 answer only with
    // "Connection: keep-alive".
    bool KeepsAlive() const { return !closeAsked && (!http10 || keepAliveToken); }
    bool CloseAsked() const { return closeAsked; }
    // "Keep-Alive: timeout=N" in ms, -1 when not given.
    int ServerIdleMs() const { return serverIdleMs; }

private:
    // The trailer after the last chunk, up to its empty line; false when it
    // does not come at once (the connection then cannot be used again).
    bool ReadTrailer();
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
    // The size of the next chunk, -1 with *end or *failed set.
    long ReadChunkSize(bool* end, bool* failed);
    // Reads the codings the head named: chunked framing, and the decoder
    // for what comes before it and for the content codings. False with the
    // error set for a transfer coding that cannot be undone.
    bool SetUpCodings();

    HttpWire* wire;              // not owned
    DownloadSpool* spool = nullptr;   // not owned
    std::unique_ptr<MemoryResource> resource;   // until GetData hands it over
    std::unique_ptr<BMallocIO> data;
    std::vector<std::string> setCookies;   // of the response, until taken
    std::vector<std::string> transferCodings;   // as listed, lower case
    std::vector<std::string> contentCodings;    // as listed, lower case
    std::unique_ptr<BodyDecoder> decoder;       // null when the body is not coded
    bool chunked = false;
    int contentLength = -1;      // -1: unknown
    long ageHeader = -1;         // the Age header's seconds, -1 when none
    // Status of the response, so GetData knows a 204/304 has no body.
    int statusCode = 0;
    bool badLength = false;      // a Content-Length that is not a number, or two that differ
    size_t headerBytes = 0;
    bool bodyComplete = false;
    bool http10 = false;         // an HTTP/1.0 answer: kept alive only when it says so
    bool keepAliveToken = false; // "Connection: keep-alive"
    bool closeAsked = false;     // "Connection: close"
    int serverIdleMs = -1;
};
