#pragma once

// SourceWindow: the source of a page ("SourceWindow", View > Show HTML):
// its bytes as received, read in the page's encoding, in the fixed-width
// font of the preferences with the line numbers in a margin, read-only,
// with a find bar (Ctrl+F; matches highlighted, the current one selected).
//
// A window of its own, deleted when closed; it keeps the text, not the
// page. Thread: the GUI thread.

#include <QPlainTextEdit>
#include <QWidget>

class FindBar;

class SourceView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit SourceView(QWidget* parent = nullptr);
    // The width of the margin for the line numbers.
    int NumbersWidth() const;
    void PaintNumbers(QPaintEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* numbers;
};

class SourceWindow : public QWidget {
    Q_OBJECT
public:
    // source: the page's text (UTF-8); location names it in the title.
    SourceWindow(const QString& source, const QString& location);

    SourceView* View() const { return view; }
    FindBar* Finder() const { return finder; }
    // Searches for the find bar's text from the cursor (forward) or back
    // from it, going round the text's end; the number of matches.
    int Find(bool forward);

private:
    void HighlightAll();

    SourceView* view;
    FindBar* finder;
};
