// A form's entries sent as the three bodies: the input is a list of
// entries, parted by \x01, each a name and a value parted by \x02 (a
// leading \x03 makes it a file, the value its bytes). What the urlencoded
// body and the multipart body hold must read back as the entries (line
// breaks as CR LF), and a multipart boundary must part the body exactly.
#include "Engine/Loading/FormBody.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One urlencoded component read back; false when it holds a byte the
// encoding never writes.
bool Decode(const std::string& s, std::string* out)
{
    out->clear();
    for (size_t i = 0; i < s.size(); i++) {
        char c = s[i];
        if (c == '+') {
            out->push_back(' ');
        } else if (c == '%') {
            int hi = i + 1 < s.size() ? HexDigit(s[i + 1]) : -1;
            int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                return false;
            out->push_back(char(hi * 16 + lo));
            i += 2;
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-'
            || c == '.' || c == '_') {
            out->push_back(c);
        } else {
            return false;
        }
    }
    return true;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<FormEntry> entries;
    for (size_t at = 0; at <= text.size() && entries.size() < 1000;) {
        size_t end = text.find('\x01', at);
        if (end == std::string::npos)
            end = text.size();
        std::string piece = text.substr(at, end - at);
        FormEntry e;
        if (!piece.empty() && piece[0] == '\x03') {
            e.file = true;
            piece.erase(0, 1);
        }
        size_t cut = piece.find('\x02');
        e.name = piece.substr(0, cut);
        std::string value = cut == std::string::npos ? std::string() : piece.substr(cut + 1);
        if (e.file) {
            e.value = "file.bin";
            e.bytes = value;
        } else {
            e.value = value;
        }
        entries.push_back(e);
        at = end + 1;
    }

    // Urlencoded: name=value pairs parted by '&', each reading back.
    std::string encoded = FormBody::Urlencoded(entries);
    size_t pair = 0;
    for (size_t at = 0; !entries.empty();) {
        size_t end = encoded.find('&', at);
        if (end == std::string::npos)
            end = encoded.size();
        std::string one = encoded.substr(at, end - at);
        size_t eq = one.find('=');
        std::string name;
        std::string value;
        if (eq == std::string::npos || pair >= entries.size() || !Decode(one.substr(0, eq), &name)
            || !Decode(one.substr(eq + 1), &value))
            std::abort();
        const FormEntry& e = entries[pair++];
        if (name != FormBody::CrLf(e.name) || value != (e.file ? e.value : FormBody::CrLf(e.value)))
            std::abort();
        if (end == encoded.size())
            break;
        at = end + 1;
    }
    if (pair != entries.size())
        std::abort();

    // Multipart: the boundary parts the body into one part per entry, each
    // ending with its value or bytes.
    std::string boundary = FormBody::NewBoundary(entries);
    std::string body = FormBody::Multipart(entries, boundary);
    const std::string delimiter = "--" + boundary;
    if (body.compare(0, delimiter.size(), delimiter) != 0 || body.size() < delimiter.size() + 4
        || body.compare(body.size() - delimiter.size() - 4, delimiter.size() + 4, delimiter + "--\r\n") != 0)
        std::abort();
    size_t parts = 0;
    for (size_t at = body.find(delimiter); at != std::string::npos; at = body.find(delimiter, at + 1))
        parts++;
    if (parts != entries.size() + 1)
        std::abort();
    size_t from = 0;
    for (const FormEntry& e : entries) {
        size_t head = body.find("\r\n\r\n", from);
        if (head == std::string::npos)
            std::abort();
        std::string content = e.file ? e.bytes : FormBody::CrLf(e.value);
        if (body.compare(head + 4, content.size(), content) != 0
            || body.compare(head + 4 + content.size(), 2 + delimiter.size(), "\r\n" + delimiter) != 0)
            std::abort();
        from = head + 4 + content.size() + 2;
    }

    FormBody::TextPlain(entries);
    return 0;
}
