#pragma once

// A Content-Disposition header value as RFC 6266 reads it: the disposition
// type and the file name its parameters give, "filename*" (an RFC 8187
// ext-value: charset, language and percent-encoded bytes, UTF-8 or
// ISO-8859-1) before "filename" (a token or a quoted string).
//
// A type other than "inline" asks for a download (RFC 6266 section 4.2:
// unknown types count as "attachment"); a value without a type
// ("filename=a.pdf") is invalid and read as no header at all. Parameter
// names ignore case; of a parameter given twice the first counts. The name
// is the server's: it is made safe for the disk elsewhere (DownloadName).
//
// Threads: pure functions.

#include <string>

struct ContentDisposition {
    bool valid = false;        // a disposition type was read
    bool attachment = false;   // any type but "inline"
    std::string type;          // lower case: "attachment", "inline", ...
    // The file name in UTF-8 (bytes that are not UTF-8 read as ISO-8859-1);
    // empty when the header names none or none that can be read.
    std::string filename;

    static ContentDisposition Parse(const char* value);
};
