/*
 * Records what a frame is asked to do, in place of drawing it, so that a test can check the calls
 * and their order. The drawing overrides each append one line of text to `log` through Log, and
 * Calls picks lines out by their beginning. Some overrides also keep a counter or the last value.
 * Measuring answers with fixed metrics, which keeps layout results independent of installed fonts.
 */
#include "tests/Support/FakeFrame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

FakeFrame::FakeFrame(BLooper* looper, int width, int height) : HTMLFrame(looper, width, height) {}

FakeFrame::~FakeFrame() = default;

void FakeFrame::Log(const char* format, ...)
{
    // vsnprintf cuts a longer line to 1023 characters and the closing zero, so a long text
    // argument is logged in part.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    log.emplace_back(line);
}

// Returns copies in call order. The match is on the bare prefix, so "SetFrame" also finds
// "SetFrameColor" lines, while "SetFrame " with a space does not.
std::vector<std::string> FakeFrame::Calls(const char* prefix) const
{
    std::vector<std::string> found;
    size_t n = std::strlen(prefix);
    for (const std::string& line : log)
        if (line.compare(0, n, prefix) == 0)
            found.push_back(line);
    return found;
}

void FakeFrame::Alert(const char* text) { alerts.emplace_back(text ? text : "(null)"); }

void FakeFrame::Message(const char* text, msg_level_t level)
{
    messages.emplace_back(text ? text : "(null)");
    Log("Message %d %s", int(level), text ? text : "(null)");
}

void FakeFrame::SetFrame(int w, int h)
{
    frameWidth = w;
    frameHeight = h;
    Log("SetFrame %d %d", w, h);
}

void FakeFrame::SetFrameColor(const Style*) { Log("SetFrameColor"); }

void FakeFrame::DrawBorder3D(int x, int y, int w, int h, const Style*, int thickness, Look look)
{
    Log("DrawBorder3D %d %d %d %d %d %d", x, y, w, h, thickness, int(look));
}

void FakeFrame::DrawRect(int x, int y, int w, int h, const Style*, int border)
{
    Log("DrawRect %d %d %d %d %d", x, y, w, h, border);
}

void FakeFrame::FillRect(int x, int y, int w, int h, const Style*) { Log("FillRect %d %d %d %d", x, y, w, h); }

void FakeFrame::DrawImg(int x, int y, int w, int h, BBitmap* bitmap)
{
    // The bitmap is logged as a word, since its address would differ from run to run.
    Log("DrawImg %d %d %d %d %s", x, y, w, h, bitmap ? "bitmap" : "null");
}

void FakeFrame::DrawBadImg(int x, int y, int w, int h, const Style*) { Log("DrawBadImg %d %d %d %d", x, y, w, h); }

// Width counts bytes: "abc" is 3 * kAdvance wide, and a two-byte UTF-8 character counts twice.
// Null text is 0 wide but still kLineHeight high.
void FakeFrame::StringDim(const char* text, const Style*, int* width, int* height)
{
    *width = kAdvance * int(text ? std::strlen(text) : 0);
    *height = kLineHeight;
}

void FakeFrame::DrawString(int x, int baseline, int w, const char* text, const Style*)
{
    Log("DrawString %d %d %d %s", x, baseline, w, text ? text : "(null)");
}

void FakeFrame::FillCircle(int x, int y, int d, const Style*) { Log("FillCircle %d %d %d", x, y, d); }
void FakeFrame::StrokeCircle(int x, int y, int d, const Style*) { Log("StrokeCircle %d %d %d", x, y, d); }
void FakeFrame::FillForeground(int x, int y, int w, int h, const Style*)
{
    Log("FillForeground %d %d %d %d", x, y, w, h);
}

void FakeFrame::DrawLine(int x0, int y0, int x1, int y1, const Style*, int thickness)
{
    Log("DrawLine %d %d %d %d %d", x0, y0, x1, y1, thickness);
}

int FakeFrame::AverageCharWidth(const Style*) { return kAdvance; }

// The kind is logged first although it is the last parameter, and null text appears as ''.
void FakeFrame::DrawHighlight(int x, int y, int w, int h, int, const char* text, const Style*, Highlight kind)
{
    Log("DrawHighlight %d %d %d %d %d '%s'", int(kind), x, y, w, h, text ? text : "");
}

void FakeFrame::Redraw()
{
    redraws++;
    Log("Redraw");
}

void FakeFrame::Refresh()
{
    refreshes++;
    Log("Refresh");
}

void FakeFrame::NewDocumentLoaded()
{
    documentsLoaded++;
    Log("NewDocumentLoaded");
}

void FakeFrame::IncResourceWaiting()
{
    waiting++;
    Log("IncResourceWaiting");
}

void FakeFrame::DecResourceWaiting()
{
    waiting--;
    Log("DecResourceWaiting");
}

void FakeFrame::ScrollDocumentTo(int y)
{
    scrollY = y;
    Log("ScrollTo %d", y);
}

// Reports success without opening anything, so the caller goes on as if the window existed.
bool FakeFrame::OpenWindow(const char* url)
{
    Log("OpenWindow %s", url ? url : "(null)");
    return true;
}
