#include "Engine/Layout/StrDocElem.h"

#include "Engine/Browsing/HTMLFrame.h"
#include "Engine/Layout/RunArena.h"
#include "Platform/Core/TextConversion.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

StrDocElem::StrDocElem(char* t) : text(t) {}

StrDocElem::~StrDocElem()
{
    if (!inlineText)
        std::free(text);
}

StrDocElem* StrDocElem::Make(const char* s, size_t n, RunArena* arena)
{
    void* memory = DocMemory::Allocate(sizeof(StrDocElem) + n + 1, arena);
    char* inlined = static_cast<char*>(memory) + sizeof(StrDocElem);
    std::memcpy(inlined, s, n);
    inlined[n] = '\0';
    return new (memory) StrDocElem(inlined, true);
}

char* StrDocElem::Decode(const char* text, unsigned long encoding)
{
    if (text == nullptr)
        text = "";
    size_t n = std::strlen(text);
    if (encoding == 0 || n > static_cast<size_t>(INT32_MAX / 4 - 1))
        return strdup(text);
    size_t room = 4 * n + 1;
    char* out = static_cast<char*>(std::calloc(room, 1));
    if (out == nullptr)
        return strdup(text);
    int32 sourceLength = static_cast<int32>(n);
    // The conversion does not terminate dest: offering room - 1 bytes keeps
    // the last byte of the zeroed buffer a NUL whatever it writes (4 n bytes
    // hold the UTF-8 form of any n source bytes).
    int32 destLength = static_cast<int32>(room - 1);
    int32 state = 0;
    convert_to_utf8(static_cast<uint32>(encoding), text, &sourceLength, out, &destLength, &state, 26);
    return out;
}

void StrDocElem::geometry(HTMLFrame* frame)
{
    if (frame == nullptr)
        return;
    uint32_t encoding = frame->SourceEncoding();
    // Without conversion the run's own bytes are measured: the copy Decode
    // would make is identical.
    if (encoding == 0) {
        frame->StringDim(text ? text : "", style, &w, &h);
    } else {
        char* s = Decode(text, encoding);
        frame->StringDim(s, style, &w, &h);
        std::free(s);
    }
    w += 2;
    minWidth = w;
}

void StrDocElem::draw(HTMLFrame* frame, bool refresh)
{
    if (refresh || frame == nullptr)
        return;
    uint32_t encoding = frame->SourceEncoding();
    if (encoding == 0) {
        frame->DrawString(x, y + h - 3, w - 5, text ? text : "", style);
    } else {
        char* s = Decode(text, encoding);
        frame->DrawString(x, y + h - 3, w - 5, s, style);
        std::free(s);
    }
    printPosition("Str_draw");
}
