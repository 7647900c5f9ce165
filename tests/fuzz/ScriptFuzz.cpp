// The script bridge: scripts of a page read with scripts on. The first byte
// says what the rest is: even, the text a script writes (handed to
// document.write as a string, so it reaches the reader whole, scripts
// nested in it included); odd, the text of a script itself. Every run, and
// every page, has a short time budget; a page whose scripts are all read
// is laid out, and with bit 1 set its code runs again as the click of a
// "javascript:" link.
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Engine/Script/JsCtx.h"
#include "Prefs/Model/Pref.h"
#include "tests/Support/FakeFrame.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <string>

namespace {

// The input as a script string literal: each UTF-16 unit of its UTF-8
// reading as \uXXXX.
std::string StringLiteral(const char* bytes, size_t size)
{
    QString text = QString::fromUtf8(bytes, qsizetype(size));
    std::string literal = "\"";
    for (QChar c : text) {
        char unit[8];
        std::snprintf(unit, sizeof unit, "\\u%04x", unsigned(c.unicode()));
        literal += unit;
    }
    return literal + "\"";
}

}   // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    JsCtx::Limits limits;
    limits.timeMs = 50;
    limits.pageTimeMs = 200;
    limits.memoryBytes = size_t(256) << 20;
    limits.writtenBytes = size_t(1) << 20;
    JsCtx::SetDefaultLimits(limits);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    Pref::Default.SetUseJavaScript(true);
    if (size == 0)
        return 0;
    const char* rest = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    std::string code = data[0] & 1 ? std::string(rest, length)
                                   : "document.write(" + StringLiteral(rest, length) + ")";
    std::string page = "<p>before<script>" + code + "</script>after";
    ChunkedResource resource(reinterpret_cast<const uint8_t*>(page.data()), page.size(), uint32_t(size) * 2654435761u);
    FakeFrame frame(nullptr, 600, 400);
    DocFormater formater;
    formater.parse_html(&resource);
    formater.AttachToFrame(&frame);
    formater.format();
    formater.Draw(false);
    if ((data[0] & 2) && formater.Script())
        formater.Script()->Execute(code.c_str(), JsCtx::Origin::kClick);
    return 0;
}
