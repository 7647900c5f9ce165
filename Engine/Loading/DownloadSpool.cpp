/*
 * Judges whether the answer to a navigation is a page or a download, and for a download opens the
 * file that receives it. Judge can be asked again as the body grows, until it no longer says
 * kUndecided; Start then opens the DownloadFile under the answer's own name or the URL's. The
 * spool in force is kept per thread, so the code reading the answer can find it through
 * OfThisThread.
 */
#include "Engine/Loading/DownloadSpool.h"

#include "Engine/Loading/ContentDisposition.h"
#include "Engine/Loading/MimeSniff.h"
#include "Engine/Loading/PageKind.h"
#include "Engine/Loading/Resource.h"

namespace {
thread_local DownloadSpool* current = nullptr;
}

DownloadSpool::DownloadSpool(const char* u, const char* path, BLooper* notify)
    : url(u ? u : ""), urlPath(path ? path : ""), file(notify)
{
}

DownloadSpool::Verdict DownloadSpool::Judge(const ResourceInfo& head, const unsigned char* bytes, size_t length,
    bool ended) const
{
    // Errors and redirects are the browser's to show or follow.
    if (head.status < 200 || head.status >= 300)
        return Verdict::kPage;
    const char* disposition = head.disposition.empty() ? nullptr : head.disposition.c_str();
    // A body that ended early is judged on the bytes it has, since no more will come.
    if (KindNeedsBytes(head.mimeType, head.charset, disposition) && length < MimeSniff::kHeaderBytes && !ended)
        return Verdict::kUndecided;
    return KindOfAnswer(head.mimeType, head.charset, disposition, bytes, length) == PageKind::kDownload
        ? Verdict::kDownload
        : Verdict::kPage;
}

bool DownloadSpool::Start(const ResourceInfo& head, int64_t expected, std::string* why)
{
    std::string name;
    if (!head.disposition.empty())
        name = ContentDisposition::Parse(head.disposition.c_str()).filename;
    return file.Open(url.c_str(), urlPath.c_str(), name, expected, why);
}

DownloadSpool::Scope::Scope(DownloadSpool* spool) : outer(current) { current = spool; }

DownloadSpool::Scope::~Scope() { current = outer; }

DownloadSpool* DownloadSpool::OfThisThread() { return current; }
