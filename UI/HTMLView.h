#pragma once

// HTMLView: the page view and the page's HTMLFrame. A widget inside the
// window's HtmlScroll; the engine measures and draws through the frame slots
// in document pixels, which the view maps to the widget by its scroll
// offset and the page margin around the document. Painting asks the
// formatter to draw only what the update area covers. Text of the fixed-width
// styles (PRE, CODE) takes the preferences' fixed font.
//
// Geometry of the slots: a box x, y, w, h covers the pixels x..x+w-1 by
// y..y+h-1; text is drawn with its baseline 3 pixels above the y given;
// FillCircle, StrokeCircle and a null-bitmap DrawImg cover one pixel more
// each way (filled circles from 10 pixels across are smoothed).
//
// Zoom scales the whole page (text, pictures, the margin) by a factor:
// the document is laid out to the view's width over it, and drawn scaled.
// Scroll offsets are view pixels; DocumentPoint maps view points back.
//
// The left button selects text: a drag from a press, by words after a
// double click and by lines after a triple one, Shift+click extending;
// what a press falls on (a link, a field) takes the click first. Ctrl+click
// and the middle button open a link in a new window, the right button asks
// the window for a context menu. A selection ending a drag is also the
// primary selection where the system has one.
//
// Thread: the GUI thread, with the window's looper locked by its caller.

#include "Engine/Browsing/HTMLFrame.h"
#include "Engine/Reader/DocFormater.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Reader/PointerShape.h"
#include "Prefs/Model/Pref.h"
#include "UI/TextWidths.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>

class HtmlScroll;
class QPainter;
class StatusBarView;

class HTMLView : public QWidget, public HTMLFrame {
    Q_OBJECT
public:
    // Blank pixels around the document: it starts this far from the left
    // and top edges of the view (the frame's width is the view's less two
    // margins), unless the page's styles give it margins of its own.
    static constexpr int kPageMargin = 8;
    // The margin of the page shown: kPageMargin, or 0 for a styled page.
    int PageMargin() const { return pageMargin; }

    HTMLView(BLooper* looper, int width, int height, QWidget* parent = nullptr);
    ~HTMLView() override;

    void SetStatusBarView(StatusBarView* bar) { statusBar = bar; }   // not owned
    void TargetedByScrollView(HtmlScroll* scroll);                     // not owned
    HtmlScroll* ScrollView() const { return scrollView; }

    // Frame slots.
    void Message(const char* text, msg_level_t level) override;
    void SetFrame(int w, int h) override;
    void SetFrameColor(const Style* style) override;
    void DrawBorder3D(int x, int y, int w, int h, const Style* style, int thickness, Look look) override;
    void DrawRect(int x, int y, int w, int h, const Style* style, int border) override;
    void FillRect(int x, int y, int w, int h, const Style* style) override;
    void DrawImg(int x, int y, int w, int h, BBitmap* bitmap) override;
    void DrawBadImg(int x, int y, int w, int h, const Style* style) override;
    void StringDim(const char* text, const Style* style, int* width, int* height) override;
    int PreferenceFontSize(bool fixed) const override;
    void KeepPageMargin(bool keep) override;
    void DrawString(int x, int baseline, int w, const char* text, const Style* style) override;
    void FillCircle(int x, int y, int d, const Style* style) override;
    void StrokeCircle(int x, int y, int d, const Style* style) override;
    void FillForeground(int x, int y, int w, int h, const Style* style) override;
    void DrawLine(int x0, int y0, int x1, int y1, const Style* style, int thickness) override;
    int AverageCharWidth(const Style* style) override;
    // The selection in the palette's highlight colours, matches of a
    // search in yellow, the one the search stands on in orange.
    void DrawHighlight(int x, int y, int w, int h, int baseline, const char* text, const Style* style,
        Highlight kind) override;
    void Redraw() override;
    void Refresh() override;
    void NewDocumentLoaded() override;
    void IncResourceWaiting() override;
    void DecResourceWaiting() override;
    uint32_t SourceEncoding() override { return sourceEncoding; }
    void SetSourceEncoding(uint32_t encoding) override;
    int DocumentScrollY() override { return scrollY; }
    void ScrollDocumentTo(int y) override;
    void ClearStatus(const char* onlyIf = nullptr) override;
    void PaintNow() override;
    // A new browser window at left 10, top 100, right 600, bottom 600 on
    // url, made once the script that asked for it has finished.
    bool OpenWindow(const char* url) override;
    // Through the desktop's program for the scheme (OpenOnDesktop); in a
    // headless run nothing is opened.
    bool OpenExternally(const char* url) override;
    // What a field's Copy or Cut took goes to the clipboard.
    void CopyText(const std::string& text) override;

    void SetTitle(const char* title);
    // The page's title without outer blanks; empty when it has none.
    std::string PageTitle() const;
    display_encoding DisplayEncoding() const { return displayEncoding; }
    static display_encoding DisplayEncodingFor(uint32_t sourceEncoding);
    // The installed face that stands for a stored family name.
    static QString HostFamily(const char* family);

    // The document point under the view point p.
    QPoint DocumentPoint(QPoint p) const;
    // The view point of the document point p (the inverse).
    QPoint ViewPoint(QPoint p) const;
    // The document area the view shows.
    QRect VisibleDocumentRect() const;

    // The zoom in percent (100: actual size); a change lays the page out
    // again at the view's width over the factor, the same part in view.
    int ZoomPercent() const { return zoomPercent; }
    void SetZoom(int percent);

    // The selected text (plain, and as HTML); empty when none.
    std::string SelectedText() const;
    std::string SelectedHtml() const;
    bool HasSelection() const;
    void SelectAll();
    void ClearSelection();
    // Puts the selection on the clipboard (mode: QClipboard::Clipboard or
    // Selection) as text and HTML; false when nothing is selected or the
    // mode does not exist here.
    bool CopySelection(int mode) const;
    // Scrolls the document box x, y, w, h into view when it is not (a
    // match of a search), a third of the view from the top.
    void ShowDocumentBox(int x, int y, int w, int h);
    // What lies under the view point p.
    DocFormater::PointInfo WhatIsAt(QPoint p) const;
    // The absolute location of a link's HREF on this page, fragment
    // included; empty for none or a script.
    std::string LinkLocation(const std::string& href) const;
    // Draws highlights of the selection and the search (not when printing).
    void SetHighlightsShown(bool shown) { highlightsShown = shown; }
    // Lays the page out width by height (paper, in document pixels) until
    // EndPrinting lays it out for the view again; meanwhile the scroll
    // bars and the scroll offset stay as they were.
    void BeginPrinting(int width, int height);
    void EndPrinting();
    // Scroll offset of the visible area in document pixels.
    int ScrollX() const { return scrollX; }
    int ScrollY() const { return scrollY; }
    void ScrollTo(int x, int y);
    // The document size last reported through SetFrame (-1 before).
    int DocumentWidth() const { return docWidth; }
    int DocumentHeight() const { return docHeight; }
    // Draws the frame slots into painter (document coordinates) until
    // called with null; paint events do this themselves (tests). The view
    // remembers the font it gave the painter: a caller that restarts or
    // changes the painter in between sets it again.
    void SetPainter(QPainter* p)
    {
        painter = p;
        painterFont = nullptr;
    }
    // Runs the formatter's queued events (layout) without drawing; true when
    // something was queued.
    bool Settle();
    // True while the formatter has events queued.
    bool HasQueuedEvents() const;
    // The pending navigation's location, or null.
    const char* PendingLocation() const;
    // The current drawing colours (tests).
    QColor HighColor() const { return high; }
    QColor ViewColor() const { return viewColor; }
    // The resource of the page shown, or null.
    Resource* PageResource() const;
    // The page's pictures have sent their notice that decodes are over;
    // the next layout (the window asks for it) collects them.
    void PicturesDecoded();
    // True while pictures of the page are still being decoded.
    bool PicturesDecoding() const;
    // When the view first painted a page (or its preview) since the last
    // navigation began; the epoch before.
    std::chrono::steady_clock::time_point FirstPagePaint() const { return firstPagePaint; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // A key the page takes (ShortcutOverride) is kept from the window's
    // shortcuts.
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab move between the page's fields while it has any.
    bool focusNextPrevChild(bool next) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // One configured font with its metrics and measured widths.
    struct FontEntry {
        QFont font;
        QFontMetrics metrics;
        int height;
        int space;   // width of a blank
        TextWidths widths;
        // What the font was chosen for.
        std::string family;
        int size;
        int face;
        FontEntry(const QFont& f, const char* family, int size, int face);
    };
    FontEntry* WorkingFont(const Style* style);
    // The family to draw a style sheet's family list with: the first named
    // family installed, a generic one (serif and monospace are the
    // preference's fonts), else the preference's font (empty).
    const std::string& SheetFamily(const char* families, bool fixed);
    // Scrolls the control or link with the keyboard focus into view.
    void ShowFocusedField();
    void FillBox(int x, int y, int w, int h, const QColor& colour);
    // The document area the painter can reach (its device through its
    // transformation, within its clip).
    QRectF VisibleArea() const;
    // The pointer's shape for what lies under it: a hand over a link, an
    // I-beam over text.
    void UpdatePointerShape(const DocFormater::PointInfo& under);
    // Starts a selection (a press of the left button that counts clicks
    // times in a row) or moves its end to the document point.
    void StartSelecting(QPoint documentPoint, int clicks, bool extend);
    void DragSelection(QPoint documentPoint);
    double Zoom() const { return zoomPercent / 100.0; }
    // Gives the toolbar the page icon when it is not the one shown.
    void ShowIcon(const BBitmap* icon);
    static QColor ToQColor(const rgb_color& c) { return QColor(c.red, c.green, c.blue); }

    HtmlScroll* scrollView = nullptr;   // not owned (the parent)
    int pageMargin = kPageMargin;
    StatusBarView* statusBar = nullptr; // not owned
    uint32_t sourceEncoding = 0;
    display_encoding displayEncoding = kWestern;
    QPainter* painter = nullptr;        // set while a paint event draws
    const FontEntry* painterFont = nullptr;   // the font painter holds, null when unknown
    QColor high = Qt::black;
    QColor low = Qt::white;
    QColor viewColor = Qt::white;
    const BBitmap* shownIcon = nullptr;   // not owned; compared only
    QBrush mixedBrush;   // the pattern of a missing picture, for mixedHigh and mixedLow
    QColor mixedHigh;
    QColor mixedLow;
    int scrollX = 0;
    int scrollY = 0;
    int docWidth = -1;
    int docHeight = -1;
    bool repaintAfterPaint = false;
    bool attached = false;
    QPoint lastHover{-1, -1};   // document pixel of the last pointer move
    std::chrono::steady_clock::time_point firstPagePaint;
    unsigned shownAtStart = 0;   // pages shown when the navigation began
    int zoomPercent = 100;
    bool highlightsShown = true;
    bool printing = false;
    // The selection being dragged with the left button, and the clicks
    // counted for double and triple clicks.
    bool selecting = false;
    QPoint pressAt;              // view point of the press
    int clicks = 0;
    qint64 lastClickTime = 0;    // ms, of the last press of the left button
    QPoint lastClickAt;

    std::unordered_map<std::string, std::unique_ptr<FontEntry>> fonts;
    // The last font looked up, so consecutive strings of one style skip the
    // key building.
    std::string lastFamily;
    std::unordered_map<std::string, std::string> sheetFamilies;   // family lists already resolved
    int lastSize = -1;
    int lastFace = -1;
    FontEntry* lastFont = nullptr;
    static constexpr int kRecentFonts = 16;
    FontEntry* recentFonts[kRecentFonts] = {};   // by size and face
    // Scratch key for the font table, kept to reuse its buffer.
    std::string lookupKey;
};
