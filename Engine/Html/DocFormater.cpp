// Provisional formatter: parses nothing. The tokenizer, tree builder and
// layout replace it.
#include "Engine/Html/DocFormater.h"

#include "Engine/Base/Trace.h"

DocFormater::DocFormater() = default;
DocFormater::~DocFormater() = default;
void DocFormater::parse_html(Resource*) {}
void DocFormater::AttachToFrame(HTMLFrame* f)
{
    frame = f;
    relationsDone = true;
}
void DocFormater::format() {}
void DocFormater::Draw(bool) {}
bool DocFormater::Select(int, int, Action, UrlQuery*) { return false; }
void DocFormater::Process(int code)
{
    switch (code) {
    case kEventUpdate: Draw(true); break;
    case kEventExpose: Draw(false); break;
    case kEventFormat: format(); break;
    default: DiagErr("DocFormater: Message not handled\n"); break;
    }
}
void DocFormater::InsertText(const char*, int) {}
void DocFormater::SetDrawArea(int, int, int, int) {}
void DocFormater::ClearDrawArea() {}
