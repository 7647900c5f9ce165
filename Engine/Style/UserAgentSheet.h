#pragma once

// The user agent's style sheet: the HTML defaults every page starts from
// (what each element the reader knows displays as, headings, lists,
// preformatted text, tables, links, hidden elements).

class StyleSheet;

// The sheet's text (UTF-8).
const char* UserAgentStyleText();
// The sheet, parsed on first use and shared by every document and thread
// afterwards (it is never changed).
const StyleSheet& UserAgentStyleSheet();
