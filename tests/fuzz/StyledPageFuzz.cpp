// A page laid out by its style sheet: the bytes up to the first NUL are
// the sheet, the rest is markup appended to a small page with an element
// of each kind the styled layout treats apart (floats, columns, flex rows,
// inline boxes, lists, tables, pictures, fields, boxes that clip). The
// page is laid out at a width the first byte picks, drawn, hit at a few
// points (the pointer's shape), and laid out again narrower.
#include "Engine/Reader/DocFormater.h"
#include "Prefs/Model/Pref.h"
#include "tests/Support/FakeFrame.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstring>
#include <string>

namespace {

const char kBody[] =
    "<body><div class=w><div class=m><h1 id=t>Title</h1><p class=intro>Text <span class=b>inline <b>box</b></span>"
    " and <a href=\"/n\">a link</a>.<p>open paragraph<ul><li>one<li class=x>two<ol><li>three</ol></ul>"
    "<table border=1 cellspacing=3 cellpadding=2><caption>c</caption><tr><td valign=top>a<br>b<td width=40>x</table>"
    "<div class=f><img src=\"data:,\" width=10 height=10>float</div><pre>pre  text\n line</pre>"
    "<div class=o><p>clipped<p>away</div><button hidden>b</button><input value=v><nav class=r><a>1</a><a>2</a></nav>"
    "</div></div><div class=s>side</div><p class=last>";

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    if (size == 0)
        return 0;
    const unsigned pick = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    size_t length = size - 1;
    const void* nul = std::memchr(text, '\0', length);
    size_t sheetLength = nul != nullptr ? size_t(static_cast<const char*>(nul) - text) : length;
    std::string page = "<html><head><style>";
    page.append(text, sheetLength);
    page += "</style></head>";
    page += kBody;
    if (sheetLength < length)
        page.append(text + sheetLength + 1, length - sheetLength - 1);
    Pref::Default.SetUseStyleSheets(true);
    ChunkedResource resource(reinterpret_cast<const uint8_t*>(page.data()), page.size(), pick);
    FakeFrame frame(nullptr, 200 + int(pick % 5) * 200, 300);
    DocFormater formatter;
    formatter.parse_html(&resource);
    formatter.AttachToFrame(&frame);
    formatter.format();
    formatter.Draw(false);
    for (int i = 0; i < 6; i++)
        formatter.Select(int(pick * 7 + i * 97) % 900, i * 53, ACTION_MOVE, nullptr);
    (void)formatter.Pointer();
    frame.Resize(150, 200);
    formatter.format();
    formatter.Draw(pick % 2 == 0);
    return 0;
}
