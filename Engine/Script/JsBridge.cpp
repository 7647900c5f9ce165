/*
 * Builds the script objects document and window from a piece of JavaScript and answers their calls
 * in C++. Install runs that piece, hands it this bridge and publishes the two results as globals.
 * Calls then arrive with their arguments in one array; text goes through WriteValue, which turns a
 * number or a string into bytes and asks the context's MayWrite before its Write, while open hands
 * a location to the context. Wrong arguments become script errors, but a refusal by the context
 * throws nothing into the script.
 */
#include "Engine/Script/JsBridge.h"

#include "Engine/Base/Trace.h"
#include "Engine/Script/JsCtx.h"

#include <QJSEngine>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The script objects. Their methods pass every argument on, so that the
// bridge sees how many were given.
const char kObjects[] = R"JS((function (bridge) {
    function all(a) { return Array.prototype.slice.call(a); }
    var document = {
        write: function () { bridge.write(all(arguments)); },
        writeln: function () { bridge.writeln(all(arguments)); }
    };
    var window = {
        open: function () { bridge.open(all(arguments)); }
    };
    Object.defineProperty(window, "url", {
        get: function () { bridge.readUrl(); },
        set: function (value) { bridge.writeUrl(value); },
        enumerable: true
    });
    return [document, window];
}))JS";

}   // namespace

JsBridge::JsBridge(JsCtx* c, QJSEngine* e) : ctx(c), engine(e) {}

bool JsBridge::Install()
{
    // The bridge is a member of a C++ object. Without this the engine's garbage collector would
    // take the wrapped bridge as its own and delete it.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
    QJSValue make = engine->evaluate(QString::fromLatin1(kObjects), QStringLiteral("velnor-objects"));
    // A failed evaluation is passed on as it is, so the one test below catches both a piece that
    // does not parse and a call that throws.
    QJSValue objects = make.isCallable() ? make.call({engine->newQObject(this)}) : make;
    if (objects.isError() || !objects.isArray()) {
        DiagErr("JsCtx::Init: cannot make the script objects: %s\n", objects.toString().toUtf8().constData());
        return false;
    }
    engine->globalObject().setProperty(QStringLiteral("document"), objects.property(0));
    engine->globalObject().setProperty(QStringLiteral("window"), objects.property(1));
    return true;
}

bool JsBridge::WriteValue(const QJSValue& args)
{
    // The wrappers pass on what the script gave, so write() and write(a, b) both end here.
    // throwError only marks the error for the script, hence the return.
    if (args.property(QStringLiteral("length")).toInt() != 1) {
        engine->throwError(QStringLiteral("wrong amount of arguments"));
        return false;
    }
    QJSValue v = args.property(0);
    if (v.isNumber()) {
        double d = v.toNumber();
        std::string text;
        // Whole numbers print without decimals: 3 gives "3", 0.5 gives "0.500000". The bound lies
        // just under 2^63, about 9.22e18, so the cast to a 64-bit long cannot overflow; NaN and
        // infinities take the "%f" way.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18) {
            text = std::to_string(long(d));
        } else {
            // "%f" of the largest double has 316 characters.
            char buffer[400];
            std::snprintf(buffer, sizeof buffer, "%f", d);
            text = buffer;
        }
        if (!ctx->MayWrite(text.size()))
            return false;
        ctx->Write(text.data(), text.size());
        return true;
    }
    if (v.isString()) {
        QString s = v.toString();
        // A UTF-8 text has at least as many bytes as its UTF-16 form has
        // units: what cannot fit is refused before it is converted.
        if (!ctx->MayWrite(size_t(s.size())))
            return false;
        QByteArray bytes = s.toUtf8();
        // Asked again with the true size: "é" is one unit but two bytes, so a text that passed the
        // first test can still be too long.
        if (!ctx->MayWrite(size_t(bytes.size())))
            return false;
        ctx->Write(bytes.constData(), size_t(bytes.size()));
        return true;
    }
    engine->throwError(QStringLiteral("illegal argument"));
    return false;
}

void JsBridge::write(const QJSValue& args) { WriteValue(args); }

void JsBridge::writeln(const QJSValue& args)
{
    // The newline is asked for on its own: a value that exactly fills the budget is written and
    // its newline dropped. After a refused value no newline follows.
    if (WriteValue(args) && ctx->MayWrite(1))
        ctx->Write("\n", 1);
}

void JsBridge::open(const QJSValue& args)
{
    int n = args.property(QStringLiteral("length")).toInt();
    if (n < 1 || n > 3) {
        engine->throwError(QStringLiteral("wrong amount of arguments"));
        return;
    }
    QJSValue location = args.property(0);
    if (!location.isString()) {
        engine->throwError(QStringLiteral("wrong argument(1) type"));
        return;
    }
    // The window's name and features are not used.
    ctx->Open(location.toString().toUtf8().toStdString());
}

void JsBridge::readUrl() { DiagErr("vnjs_window_url : trying to read property\n"); }

void JsBridge::writeUrl(const QJSValue& value)
{
    // Setting the property fails for any value; the type only picks the message.
    DiagErr("vnjs_window_url : trying to set property\n");
    engine->throwError(value.isString() ? QStringLiteral("not implemented") : QStringLiteral("wrong value type"));
}
