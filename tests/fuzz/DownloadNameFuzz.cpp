// A Content-Disposition value and an answer's first bytes as a server
// sends them: the header read, the name made safe, the bytes sniffed and
// judged. What may never happen: a safe name that is a path, hidden, empty,
// too long or holding a control byte; and HTML sniffed from bytes that no
// HTML signature opens (a picture's, an archive's, binary bytes).
#include "Engine/Loading/ContentDisposition.h"
#include "Engine/Loading/DownloadName.h"
#include "Engine/Loading/MimeSniff.h"
#include "Engine/Loading/PageKind.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>

namespace {

// limit: the name's bytes at most (a numbered name may pass kMaxBytes, never
// the 255 a file name may have).
void CheckSafe(const std::string& name, size_t limit = DownloadName::kMaxBytes)
{
    if (name.empty() || name.size() > limit || name[0] == '.' || name[0] == ' '
        || name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
        std::abort();
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F)
            std::abort();
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    // The header value up to the first line feed, the body's bytes after it.
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t cut = text.find('\n');
    std::string header = text.substr(0, cut);
    std::string body = cut == std::string::npos ? std::string() : text.substr(cut + 1);

    ContentDisposition d = ContentDisposition::Parse(header.c_str());
    if (!d.valid && (d.attachment || !d.filename.empty()))
        std::abort();
    CheckSafe(DownloadName::Choose(d.filename, header.c_str()));
    CheckSafe(DownloadName::Safe(body));
    CheckSafe(DownloadName::Numbered(DownloadName::Safe(header), 9999), 255);

    const auto* bytes = reinterpret_cast<const unsigned char*>(body.data());
    std::string sniffed = MimeSniff::UnknownType(bytes, body.size());
    std::string binary = MimeSniff::TextOrBinary(bytes, body.size());
    if (binary == "text/html" || sniffed.empty())
        std::abort();
    PageKind kind = KindOfAnswer(nullptr, nullptr, header.c_str(), bytes, body.size());
    // HTML only by an HTML signature, which opens the bytes with "<" after
    // white space: never a picture's or an archive's, never bytes that open
    // otherwise, binary or not. (A binary byte after a signature does not
    // count: the signature decides first.)
    size_t lead = body.find_first_not_of("\t\n\f\r ");
    bool opensAsMarkup = lead != std::string::npos && body[lead] == '<';
    if (sniffed == "text/html" && !opensAsMarkup)
        std::abort();
    if (kind == PageKind::kHtml && sniffed != "text/html")
        std::abort();
    return 0;
}
