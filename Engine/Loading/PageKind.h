#pragma once

// What a navigation makes of an answer: a page parsed as HTML, text shown
// preformatted, a picture shown alone, or a download saved to the download
// folder and never parsed. The type decides:
//   - Content-Disposition of any type but "inline": a download;
//   - text/html, application/xhtml+xml: HTML;
//   - a picture type the browser draws (PNG, JPEG, GIF, BMP, ICO, WebP,
//     TIFF, SVG): a picture;
//   - any other text/*, and JSON and XML types: text;
//   - anything else (application/pdf, application/zip,
//     application/octet-stream, application/javascript, audio, video, a
//     picture type it does not draw): a download.
// An answer without a type (none, "unknown/unknown", "application/unknown",
// "*/*") is typed by its first bytes (MimeSniff::UnknownType), and one typed
// text/plain as servers type everything by default (no charset, or
// ISO-8859-1 or UTF-8) is checked for binary bytes (MimeSniff::TextOrBinary):
// a picture or a binary is never read as HTML.
//
// Threads: pure functions, but KindOfResource, which reads a resource's
// first bytes without moving its stream (any thread that may read it).

#include "Engine/Forward.h"

#include <cstddef>
#include <string>

enum class PageKind { kHtml, kText, kPicture, kDownload };

// The type's essence: lower case, without parameters and blanks; "" for
// none and for the types that say nothing ("notype", "unknown/unknown",
// "application/unknown", "*/*").
std::string TypeEssence(const char* type);
// Whether the browser draws pictures of this essence.
bool IsDrawnPictureType(const std::string& essence);

// Whether the answer's first bytes are needed to judge it (it names no
// type, or text/plain by default); otherwise KindOfAnswer does not read
// them. charset: the Content-Type's charset parameter, or null.
bool KindNeedsBytes(const char* type, const char* charset, const char* disposition);
// What an answer of this type and disposition (the header values, or
// null) is, its first length bytes at hand when KindNeedsBytes says so.
PageKind KindOfAnswer(const char* type, const char* charset, const char* disposition, const unsigned char* bytes,
    size_t length);

// The same for a resource the navigation reached. A local file (a
// FileResource of the file: protocol) is typed by the platform from its
// name and contents; a resource whose body went to a download file is a
// download whatever its type.
PageKind KindOfResource(Resource* resource, bool localFile);
