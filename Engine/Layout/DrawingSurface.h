#pragma once

// DrawingSurface: what document elements measure and draw on, and nothing
// more: the drawing area they are laid out to, text metrics and the drawing
// operations. Coordinates are document pixels; a box x, y, w, h covers the
// pixels x..x+w-1 by y..y+h-1; colours come from the Style argument. The
// page view is one (through HTMLFrame); engine tests use a fake with fixed
// metrics that logs every call.
//
// Elements reach no navigation, history or window through it: what they
// need of their page is in its Document.
//
// Thread: the thread of the window that shows the document.

#include "Engine/Forward.h"

class DrawingSurface {
public:
    enum Look { kRaised = 0, kSunken = 1 };

    virtual ~DrawingSurface() = default;

    // The drawing area is w by h pixels; documents are laid out to width.
    virtual void Resize(int w, int h)
    {
        width = w;
        height = h;
    }
    // The laid-out document measures w by h.
    virtual void SetFrame(int w, int h) = 0;
    // The page background takes the style's background colour; a null style
    // gives the page the surface's own background back.
    virtual void SetFrameColor(const Style* style) = 0;
    // Fills the box with the background colour and draws thickness nested
    // bevel lines: kRaised lights the top and left edges, kSunken darkens them.
    virtual void DrawBorder3D(int x, int y, int w, int h, const Style* style, int thickness, Look look) = 0;
    // A one-pixel outline of the box in the text colour.
    virtual void DrawRect(int x, int y, int w, int h, const Style* style, int border) = 0;
    virtual void FillRect(int x, int y, int w, int h, const Style* style) = 0;
    // The bitmap scaled into the box; a null bitmap draws a placeholder.
    virtual void DrawImg(int x, int y, int w, int h, BBitmap* bitmap) = 0;
    virtual void DrawBadImg(int x, int y, int w, int h, const Style* style) = 0;
    // height is ascent + descent + leading of the style's font.
    virtual void StringDim(const char* text, const Style* style, int* width, int* height) = 0;
    // Draws UTF-8 text at x on the reference line baseline, with the lines
    // its style's face asks for (underline, strike-through) w pixels long.
    virtual void DrawString(int x, int baseline, int w, const char* text, const Style* style) = 0;
    // The circle inscribed in the square x..x+d by y..y+d, in the text colour.
    virtual void FillCircle(int x, int y, int d, const Style* style) = 0;
    // The one-pixel outline of that circle, in the text colour.
    virtual void StrokeCircle(int x, int y, int d, const Style* style) = 0;
    // Fills the box with the text colour.
    virtual void FillForeground(int x, int y, int w, int h, const Style* style) = 0;
    // A line from (x0, y0) to (x1, y1), thickness pixels wide with round
    // ends, in the text colour (a check mark's strokes); of no length, a
    // dot thickness pixels across.
    virtual void DrawLine(int x0, int y0, int x1, int y1, const Style* style, int thickness) = 0;
    // The average width of a character of the style's font: form fields
    // are as many of them wide as they show characters.
    virtual int AverageCharWidth(const Style* style) = 0;

    // What a highlight marks: the selection, a match of a search, the
    // match the search stands on.
    enum class Highlight { kSelection, kMatch, kCurrentMatch };
    // Draws text (part of a run, in the run's style) highlighted: the box
    // x, y, w, h in the highlight's background, the text over it from x on
    // the reference line baseline in the highlight's colour. A surface
    // without highlights draws nothing.
    virtual void DrawHighlight(int x, int y, int w, int h, int baseline, const char* text, const Style* style,
        Highlight kind)
    {
        (void)x, (void)y, (void)w, (void)h, (void)baseline, (void)text, (void)style, (void)kind;
    }

    // The size in pixels of the preference's proportional or fixed-width
    // font for the page shown (what style sheets call "medium").
    virtual int PreferenceFontSize(bool fixed) const
    {
        (void)fixed;
        return 12;
    }

    // Whether the surface keeps a blank margin of its own around the
    // document (the page's styles give the document margins instead); a
    // change resizes the drawing area.
    virtual void KeepPageMargin(bool keep) { (void)keep; }

    int width = 0;
    int height = 0;
};
