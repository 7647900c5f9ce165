#include "Engine/Script/JsCtx.h"

JsCtx::JsCtx() = default;
JsCtx::~JsCtx() = default;
bool JsCtx::Init(DocFormater* f)
{
    formatter = f;
    return true;
}
void JsCtx::Execute(const char* code)
{
    lastCode = code != nullptr ? code : "";
    executed++;
}
