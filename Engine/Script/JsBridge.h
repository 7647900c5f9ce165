#pragma once

// JsBridge: the native side of the script objects document and window.
// Scripts call it through small wrappers that hand over their arguments
// as an array, so that the argument rules (how many, of which type) are
// checked here and refused with script errors.
//
// Thread: the thread of its interpreter.

#include <QJSValue>
#include <QObject>

class JsCtx;
class QJSEngine;

class JsBridge : public QObject {
    Q_OBJECT
public:
    JsBridge(JsCtx* ctx, QJSEngine* engine);   // neither owned

    // Defines document and window as globals of the engine.
    bool Install();

    Q_INVOKABLE void write(const QJSValue& args);
    Q_INVOKABLE void writeln(const QJSValue& args);
    Q_INVOKABLE void open(const QJSValue& args);
    Q_INVOKABLE void readUrl();
    Q_INVOKABLE void writeUrl(const QJSValue& value);

private:
    // write of document: one value; false (with a script error) when refused.
    bool WriteValue(const QJSValue& args);

    JsCtx* ctx;
    QJSEngine* engine;
};
