#pragma once

// A frame for engine tests, and so the drawing surface of their documents:
// deterministic text metrics (kAdvance pixels per byte, kLineHeight high)
// and a log of every drawing call, one line each.

#include "Engine/Browsing/HTMLFrame.h"

#include <string>
#include <vector>

class FakeFrame : public HTMLFrame {
public:
    static constexpr int kAdvance = 7;
    static constexpr int kLineHeight = 16;

    // looper may be null (notifications are then dropped by the engine).
    explicit FakeFrame(BLooper* looper = nullptr, int width = 600, int height = 400);
    ~FakeFrame() override;

    void Alert(const char* text) override;
    void Message(const char* text, msg_level_t level) override;
    void SetFrame(int w, int h) override;
    void SetFrameColor(const Style* style) override;
    void DrawBorder3D(int x, int y, int w, int h, const Style* style, int thickness, Look look) override;
    void DrawRect(int x, int y, int w, int h, const Style* style, int border) override;
    void FillRect(int x, int y, int w, int h, const Style* style) override;
    void DrawImg(int x, int y, int w, int h, BBitmap* bitmap) override;
    void DrawBadImg(int x, int y, int w, int h, const Style* style) override;
    void StringDim(const char* text, const Style* style, int* width, int* height) override;
    void DrawString(int x, int baseline, int w, const char* text, const Style* style) override;
    void FillCircle(int x, int y, int d, const Style* style) override;
    void StrokeCircle(int x, int y, int d, const Style* style) override;
    void FillForeground(int x, int y, int w, int h, const Style* style) override;
    void DrawLine(int x0, int y0, int x1, int y1, const Style* style, int thickness) override;
    // kAdvance, as every byte is.
    int AverageCharWidth(const Style* style) override;
    // Logs "DrawHighlight <kind> x y w h 'text'" (kind 0 selection, 1
    // match, 2 current match).
    void DrawHighlight(int x, int y, int w, int h, int baseline, const char* text, const Style* style,
        Highlight kind) override;
    void Redraw() override;
    void Refresh() override;
    void NewDocumentLoaded() override;
    void IncResourceWaiting() override;
    void DecResourceWaiting() override;
    uint32_t SourceEncoding() override { return encoding; }
    void SetSourceEncoding(uint32_t e) override { encoding = e; }
    int DocumentScrollY() override { return scrollY; }
    void ScrollDocumentTo(int y) override;
    // Logs "OpenWindow <url>" and says it opened one.
    bool OpenWindow(const char* url) override;

    // Lines of the log whose text starts with prefix.
    std::vector<std::string> Calls(const char* prefix = "") const;
    void ClearLog() { log.clear(); }

    std::vector<std::string> log;
    std::vector<std::string> alerts;
    std::vector<std::string> messages;
    int frameWidth = -1;
    int frameHeight = -1;
    int waiting = 0;   // IncResourceWaiting minus DecResourceWaiting
    int refreshes = 0;
    int redraws = 0;
    int documentsLoaded = 0;
    uint32_t encoding = 0;
    int scrollY = 0;   // the top of the visible area, as ScrollDocumentTo left it

private:
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
