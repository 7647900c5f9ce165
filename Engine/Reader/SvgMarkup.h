#pragma once

// The markup of an svg element written in a page, made into an SVG
// document the SVG renderer reads as XML: the opening tag written again
// from the attributes the reader kept (names as written, or the table's in
// lower case; values escaped; the SVG and XLink namespaces declared when
// the page left them out), the content as the page has it up to the
// element's own closing tag (nested svg elements, comments and CDATA
// sections taken into account), and character references other than XML's
// five names ("&nbsp;", "&copy", "&#0;") replaced by their text.
//
// Threads: plain data and functions.

#include "Engine/Forward.h"

#include <cstddef>
#include <string>

class SvgMarkup {
public:
    // Content beyond this many bytes is not kept: the element is drawn as
    // a picture that cannot be read (its placeholder).
    static constexpr size_t kMaxLength = 64u * 1024 * 1024;

    // The opening tag for attrs (the list from the last attribute to the
    // first, as the reader makes it).
    static std::string OpeningTag(const TagAttr* attrs);

    // Takes the content after the opening tag one byte at a time.
    class Content {
    public:
        // False once the element's closing tag has been taken: the content
        // is complete, without it.
        bool Take(char c);
        // The content so far; empty once it grew past kMaxLength.
        const std::string& Text() const { return text; }
        bool TooLong() const { return tooLong; }

    private:
        enum State { kText, kTag, kComment, kCData };
        std::string text;
        State state = kText;
        size_t tagStart = 0;   // of the tag being read, in text
        char quote = 0;        // inside a quoted attribute value of the tag
        int depth = 1;         // svg elements open
        bool tooLong = false;
        size_t dropped = 0;    // bytes no longer kept, once too long
    };

    // The document for the opening tag and content: both, the closing tag,
    // and references only HTML knows replaced.
    static std::string Document(const std::string& openingTag, const std::string& content);
};
