#pragma once

// The type of an answer that names none, read from its first bytes as the
// WHATWG MIME Sniffing Standard's "rules for identifying an unknown MIME
// type" read them, with the sniff-scriptable flag set (section 7.1): the
// HTML signatures, XML, PDF and PostScript, byte-order marks, then the
// picture, audio and video, and archive signatures, and last text (no
// binary data byte) or application/octet-stream.
//
// A picture, an archive or any header holding a binary data byte never
// reads as HTML: the HTML signatures are looked for only at the start of
// the header, after white space, and must end with a tag-terminating byte.
//
// Threads: pure functions.

#include <cstddef>
#include <string>

namespace MimeSniff {

// The standard's resource header: at most this many leading bytes count.
constexpr size_t kHeaderBytes = 1445;

// The type the header bytes (at most kHeaderBytes are looked at) identify,
// always one: "text/html", "image/png", "text/plain",
// "application/octet-stream", ...
std::string UnknownType(const unsigned char* bytes, size_t length);

// For an answer typed text/plain exactly as some servers type everything
// (section 7.2, "rules for distinguishing if a resource is text or
// binary"): "text/plain" for text, else what the header identifies without
// the HTML signatures (a picture, an archive, application/octet-stream).
std::string TextOrBinary(const unsigned char* bytes, size_t length);

// Whether the header holds a binary data byte (0x00-0x08, 0x0B,
// 0x0E-0x1A, 0x1C-0x1F).
bool HasBinaryByte(const unsigned char* bytes, size_t length);

}   // namespace MimeSniff
