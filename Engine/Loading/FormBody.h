#pragma once

// The bytes a form's data set is sent as: the entries (name, value, and for
// a file field the file's name, type and bytes) in document order,
// serialised as application/x-www-form-urlencoded (a GET's query, or a
// POST's body), as multipart/form-data (RFC 7578) or as text/plain, as the
// HTML standard's form submission algorithms say. Names and values are
// UTF-8; line breaks in them are sent as CR LF (file bytes go as they are).
//
// Plain functions of their arguments: safe from any thread.

#include <string>
#include <string_view>
#include <vector>

struct FormEntry {
    std::string name;
    std::string value;         // the text; for a file field, the file's name ("" for none)
    bool file = false;
    std::string contentType;   // a file's type ("application/octet-stream" when unknown)
    std::string bytes;         // a file's content
};

class FormBody {
public:
    enum Encoding { kUrlencoded, kMultipart, kTextPlain };

    // A form's ENCTYPE (any case, blanks around it ignored): multipart/form-data
    // and text/plain are known, anything else (or none) is urlencoded.
    static Encoding EncodingOf(const char* enctype);

    // "a=1&b=two+words": bytes other than ASCII letters, digits and "*-._"
    // as %XX, a space as "+", a file field as its file's name.
    static std::string Urlencoded(const std::vector<FormEntry>& entries);
    // Each entry as a part "--boundary", its Content-Disposition (name,
    // and filename for a file, with LF, CR and '"' in them written %0A,
    // %0D and %22) and for a file its Content-Type, an empty line and the
    // bytes; then "--boundary--". boundary must occur in no entry.
    static std::string Multipart(const std::vector<FormEntry>& entries, const std::string& boundary);
    // "name=value" and CR LF for each entry; a file field as its file's name.
    static std::string TextPlain(const std::vector<FormEntry>& entries);
    // A boundary that occurs in none of the entries (names, values, bytes).
    static std::string NewBoundary(const std::vector<FormEntry>& entries);
    // The Content-Type of a body in that encoding.
    static std::string ContentType(Encoding encoding, const std::string& boundary);

    // CR, LF and CR LF all become CR LF.
    static std::string CrLf(std::string_view text);
    // One component, urlencoded (space as "+"), appended to out.
    static void AppendUrlencoded(std::string* out, std::string_view text);
};
