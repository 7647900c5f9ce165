#pragma once

// The script context of one document: runs inline scripts and
// "javascript:" links. Provisional: runs nothing until the script bridge
// lands.

#include "Engine/Forward.h"

class JsCtx {
public:
    JsCtx();
    ~JsCtx();
    bool Init(DocFormater* formatter);
    // Runs the script text; output written by the script goes into the
    // formatter's input (DocFormater::InsertText).
    void Execute(const char* code);

private:
    DocFormater* formatter = nullptr;   // not owned
};
