#pragma once

// DocFormater: owns the elements of one displayed page and drives what
// happens to them: parse the resource into elements, introduce them to the
// frame, lay them out, draw them, and find the link under the pointer. The
// page view queues event codes ('FORM', 'EXPO', 'EXND') and has Process
// handle them.
//
// Thread: the window's thread; never shared.

#include "Engine/Base/Events.h"
#include "Engine/Forward.h"

class DocFormater : public EventProcessor {
public:
    DocFormater();
    ~DocFormater() override;
    DocFormater(const DocFormater&) = delete;
    DocFormater& operator=(const DocFormater&) = delete;

    void parse_html(Resource* resource);
    void AttachToFrame(HTMLFrame* frame);
    void format();
    void Draw(bool refresh);
    bool Select(int x, int y, Action action, UrlQuery* query);
    void Process(int code) override;
    void InsertText(const char* text, int length);

    // Limits drawing passes to the document area x, y, w, h (what the view
    // must repaint); elements wholly outside it are skipped.
    void SetDrawArea(int x, int y, int w, int h);
    void ClearDrawArea();

    HTMLFrame* frame = nullptr;   // not owned
    DocElem* root = nullptr;
    bool relationsDone = false;
};
