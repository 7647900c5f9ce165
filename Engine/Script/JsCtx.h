#pragma once

// The script context of one document: runs inline scripts and
// "javascript:" links. Provisional: runs nothing (and writes nothing into
// the document) until the script bridge lands; it records what it was
// given so that callers can be checked.

#include "Engine/Forward.h"

#include <string>

class JsCtx {
public:
    JsCtx();
    ~JsCtx();
    bool Init(DocFormater* formatter);
    // Runs the script text; output written by the script goes into the
    // formatter's input (DocFormater::InsertText).
    void Execute(const char* code);

    // The last code given to Execute and the number of calls.
    std::string lastCode;
    int executed = 0;

private:
    DocFormater* formatter = nullptr;   // not owned
};
