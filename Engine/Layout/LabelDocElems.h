#pragma once

// Elements shown as a one-line label in the flow, as a link when they lead
// somewhere: META's refresh as "[Redirect: ...]" (followed only when the
// user clicks it: a refresh never happens by itself) and FRAME as
// "[Frame: ...]", whose click loads the frame's source in place of the
// whole page. Labels are kept in UTF-8; they draw nothing in refresh passes.

#include "Engine/Base/StrRef.h"
#include "Engine/Layout/TagDocElem.h"

class LabelDocElem : public TagDocElem {
public:
    using TagDocElem::TagDocElem;

    StrRef label;   // UTF-8

protected:
    // label = text (bytes of the source encoding), measured into w and h;
    // w grows by extra; minWidth = w.
    void SetLabel(DrawingSurface* surface, const std::string& text, int extra);
    // childStyle = a clone of style in the link colour, marked as a link.
    void MakeLinkStyle();
    void DrawLabel(DrawingSurface* surface, bool refresh, const Style* with, const char* trace);
    // Fills query with target (shared); whether it now has a URL.
    static bool Offer(UrlQuery* query, StrRef* target);
};

class MetaDocElem : public LabelDocElem {
public:
    using LabelDocElem::LabelDocElem;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool IsActive() override;
    bool Action(::Action action, UrlQuery* query) override;

    StrRef url;   // the refresh target
};

class FrameDocElem : public LabelDocElem {
public:
    static constexpr int kNameSize = 50;   // bytes, with the terminating NUL

    using LabelDocElem::LabelDocElem;
    void geometry(DrawingSurface* surface) override;
    void draw(DrawingSurface* surface, bool refresh) override;
    bool IsActive() override;
    bool Action(::Action action, UrlQuery* query) override;
    // ALT, else NAME when not empty, else null.
    const char* UserName() const;

    StrRef src;
    StrRef alt;
    char name[kNameSize] = {};
};
