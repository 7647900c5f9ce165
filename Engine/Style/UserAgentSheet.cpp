/*
 * Holds the default HTML styles as CSS text and serves them in two forms: the raw text, and a
 * sheet parsed from it with the UserAgent origin. Both come from the same literal, so an edit to
 * the text reaches both. The parsed sheet is built on the first call and the same object is
 * returned from then on.
 */
#include "Engine/Style/UserAgentSheet.h"

#include "Engine/Style/StyleSheet.h"

namespace {

const char kUserAgentStyle[] = R"css(
html, address, blockquote, body, center, dd, dir, div, dl, dt, fieldset, form, frameset, h1, h2, h3, h4,
h5, h6, hr, layer, legend, listing, menu, noframes, ol, p, plaintext, pre, ul, xmp, figure, figcaption,
main, nav, section, article, aside, header, footer, details, summary, hgroup, search {
  display: block;
}
head, link, meta, script, style, title, base, basefont, param, noscript, area, map, template, datalist,
[hidden], input[type=hidden i], nolayer, frame, noembed {
  display: none;
}
body { margin: 8px; }
p, dl, multicol { margin-top: 1em; margin-bottom: 1em; }
blockquote, figure { margin: 1em 40px; }
cite, em, i { font-style: italic; }
center { text-align: center; }
h1 { font-size: 2em; margin-top: 0.67em; margin-bottom: 0.67em; font-weight: bold; }
h2 { font-size: 1.5em; margin-top: 0.83em; margin-bottom: 0.83em; font-weight: bold; }
h3 { font-size: 1.17em; margin-top: 1em; margin-bottom: 1em; font-weight: bold; }
h4 { margin-top: 1.33em; margin-bottom: 1.33em; font-weight: bold; }
h5 { font-size: 0.92em; margin-top: 1.67em; margin-bottom: 1.67em; font-weight: bold; }
h6 { font-size: 0.84em; margin-top: 2.33em; margin-bottom: 2.33em; font-weight: bold; }
b, strong, th { font-weight: bold; }
pre, listing, xmp, plaintext { font-family: monospace; white-space: pre; margin-top: 1em; margin-bottom: 1em; }
code, kbd, samp, tt, var { font-family: monospace; }
big { font-size: larger; }
small { font-size: smaller; }
sub { vertical-align: sub; font-size: smaller; }
sup { vertical-align: super; font-size: smaller; }
u, ins { text-decoration: underline; }
mark { background-color: yellow; color: black; }
s, strike, del { text-decoration: line-through; }
blink { text-decoration: blink; }
nobr { white-space: nowrap; }
details:not([open]) > :not(summary) { display: none; }
summary::before { content: "\25B6\A0"; }
details[open] > summary::before { content: "\25BC\A0"; }
q::before { content: "\201C"; }
q::after { content: "\201D"; }

:link { color: #0000FF; }
:visited { color: #551A8B; }
:link, :visited { text-decoration: underline; cursor: pointer; }
a:link:active, a:visited:active { color: #FF0000; }

dir, menu, ol, ul { padding-left: 40px; }
ol, ul, dir, menu { margin-top: 1em; margin-bottom: 1em; }
ol { list-style-type: decimal; }
ul, dir, menu { list-style-type: disc; }
ul ul, ul ol ul, ol ul ul { list-style-type: circle; }
ul ul ul, ul ol ul ul { list-style-type: square; }
dir dir, dir ul, dir menu, menu dir, menu ul, menu menu, ul dir, ul menu, ul ul { margin-top: 0; margin-bottom: 0; }
ol ol, ol ul, ul ol, dl dl, ol dl, ul dl, dl ol, dl ul { margin-top: 0; margin-bottom: 0; }
li { display: list-item; }
dd { margin-left: 40px; }
ol[type="1"], li[type="1"] { list-style-type: decimal; }
ol[type=a s], li[type=a s] { list-style-type: lower-alpha; }
ol[type=A s], li[type=A s] { list-style-type: upper-alpha; }
ol[type=i s], li[type=i s] { list-style-type: lower-roman; }
ol[type=I s], li[type=I s] { list-style-type: upper-roman; }
ul[type=none i], li[type=none i] { list-style-type: none; }
ul[type=disc i], li[type=disc i] { list-style-type: disc; }
ul[type=circle i], li[type=circle i] { list-style-type: circle; }
ul[type=square i], li[type=square i] { list-style-type: square; }

table { display: table; border-spacing: 2px; border-collapse: separate; box-sizing: border-box; text-indent: 0; }
caption { display: table-caption; text-align: center; }
colgroup { display: table-column-group; }
col { display: table-column; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
table > tr { vertical-align: middle; }

hr { color: gray; border-style: inset; border-width: 1px; margin: 0.5em auto; }
fieldset { margin-left: 2px; margin-right: 2px; border: 2px groove #c0c0c0; padding: 0.35em 0.75em 0.625em; }
legend { padding-left: 2px; padding-right: 2px; }
input, select, button, textarea { display: inline-block; }
textarea { white-space: pre-wrap; }
img { display: inline; }
iframe { border: 2px inset; }
)css";

}   // namespace

// The pointer is to static storage, ends in a null character and stays valid for the whole run;
// the caller must not free it.
const char* UserAgentStyleText()
{
    return kUserAgentStyle;
}

const StyleSheet& UserAgentStyleSheet()
{
    // C++ initializes a local static once even when several threads arrive together: the others
    // wait until the parse is done. Later calls only return the reference, which stays good until
    // the static is destroyed at program exit, so code running during shutdown should not count on
    // it.
    static const std::unique_ptr<StyleSheet> sheet = StyleSheet::Parse(kUserAgentStyle, StyleOrigin::UserAgent);
    return *sheet;
}
