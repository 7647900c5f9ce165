/*
 * Shows a page's source read-only, with line numbers at the left and a find bar below. SourceView
 * reserves a viewport margin, and the NumberMargin child lying over it calls back to PaintNumbers
 * to fill it. The find bar's signals lead to SourceWindow::Find, which marks all matches, selects
 * one and reports its place. The marks are kept as the view's extra selections, and Find reads its
 * count and place back from there.
 */
#include "UI/SourceWindow.h"

#include "Prefs/Model/Pref.h"
#include "UI/FindBar.h"
#include "UI/HTMLView.h"

#include <QAction>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Hands its painting to SourceView because the block geometry needed for it is protected in
// QPlainTextEdit.
class NumberMargin : public QWidget {
public:
    explicit NumberMargin(SourceView* v) : QWidget(v), view(v) {}
    QSize sizeHint() const override { return QSize(view->NumbersWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { view->PaintNumbers(event); }

private:
    SourceView* view;   // not owned (the parent)
};

}   // namespace

SourceView::SourceView(QWidget* parent) : QPlainTextEdit(parent), numbers(new NumberMargin(this))
{
    setObjectName("SourceText");
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    const char* family = Pref::Default.FixedFontFamily(kWestern);
    // Without a family in the preferences "monospace" is used, and a size of zero or less becomes
    // 12 pixels.
    QFont font(HTMLView::HostFamily(family ? family : "monospace"));
    font.setStyleHint(QFont::TypeWriter);
    int size = Pref::Default.FixedFontSize(kWestern);
    font.setPixelSize(size > 0 ? size : 12);
    setFont(font);
    // The margin follows the digits of the line count: going from 99 to 100 lines widens it by
    // one.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(NumbersWidth(), 0, 0, 0); });
    // A dy other than zero means the text scrolled: the numbers are shifted by as much, and only
    // the uncovered strip is painted. Otherwise just the rows that changed are repainted.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy != 0)
            numbers->scroll(0, dy);
        else
            numbers->update(0, rect.y(), numbers->width(), rect.height());
    });
    // Set once by hand, as the signal comes only when the count changes.
    setViewportMargins(NumbersWidth(), 0, 0, 0);
}

int SourceView::NumbersWidth() const
{
    // 250 lines need three digits: at 8 pixels a digit the width is 8 + 24 = 32.
    int digits = QString::number(std::max(1, blockCount())).size();
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * digits;
}

void SourceView::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    QRect r = contentsRect();
    numbers->setGeometry(QRect(r.left(), r.top(), NumbersWidth(), r.height()));
}

void SourceView::PaintNumbers(QPaintEvent* event)
{
    QPainter p(numbers);
    p.fillRect(event->rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::PlaceholderText));
    p.setFont(font());
    QTextBlock block = firstVisibleBlock();
    // The margin and the viewport share their upper edge, so a block's y in the view serves here
    // too. It is negative when the first line is partly scrolled out.
    int top = int(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        int height = int(blockBoundingRect(block).height());
        // Blocks above the area to repaint are stepped over but still add their height to top,
        // which keeps later numbers beside their lines. Block numbers start at 0, hence the + 1.
        if (block.isVisible() && top + height >= event->rect().top())
            p.drawText(0, top, numbers->width() - 4, height, Qt::AlignRight, QString::number(block.blockNumber() + 1));
        top += height;
        block = block.next();
    }
}

SourceWindow::SourceWindow(const QString& source, const QString& location)
    : QWidget(nullptr), view(new SourceView(this)), finder(new FindBar(this))
{
    setObjectName("SourceWindow");
    // The window deletes itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Source of " + location);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(view, 1);
    column->addWidget(finder);
    view->setPlainText(source);
    resize(800, 600);

    auto* find = new QAction(this);
    find->setShortcuts({QKeySequence::Find, QKeySequence(Qt::Key_Slash)});
    connect(find, &QAction::triggered, finder, &FindBar::Open);
    addAction(find);
    auto* again = new QAction(this);
    again->setShortcuts({QKeySequence(Qt::ControlModifier | Qt::Key_G), QKeySequence(Qt::Key_F3)});
    connect(again, &QAction::triggered, this, [this] { Find(true); });
    addAction(again);
    auto* back = new QAction(this);
    back->setShortcuts({QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_G),
        QKeySequence(Qt::ShiftModifier | Qt::Key_F3)});
    connect(back, &QAction::triggered, this, [this] { Find(false); });
    addAction(back);
    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W));
    connect(close, &QAction::triggered, this, &QWidget::close);
    addAction(close);

    connect(finder, &FindBar::Changed, this, [this] {
        // As the words grow, the match stays where it began.
        QTextCursor c = view->textCursor();
        // With "ab" selected at 10 to 12, typing "c" has to search from 10 again; a search from 12
        // would miss "abc" at 10.
        c.setPosition(c.selectionStart());
        view->setTextCursor(c);
        Find(true);
    });
    connect(finder, &FindBar::Step, this, [this](bool forward) { Find(forward); });
    connect(finder, &FindBar::Closed, this, [this] {
        // Only the marks go; the cursor is not touched, so the last match stays selected.
        view->setExtraSelections({});
        view->setFocus();
    });
}

void SourceWindow::HighlightAll()
{
    QList<QTextEdit::ExtraSelection> all;
    const QString words = finder->Text();
    if (!words.isEmpty()) {
        QTextDocument::FindFlags flags = finder->MatchCase() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
        // Each search goes on from the end of the match before, so matches do not overlap: "aa" is
        // found twice in "aaaa".
        for (QTextCursor c = view->document()->find(words, 0, flags); !c.isNull(); c = view->document()->find(words, c, flags)) {
            QTextEdit::ExtraSelection s;
            s.cursor = c;
            s.format.setBackground(QColor(255, 235, 60));
            all.append(s);
        }
    }
    // Also reached with no words, where the empty list removes the old marks.
    view->setExtraSelections(all);
}

int SourceWindow::Find(bool forward)
{
    // Must come first: the count below is the length of the list it sets.
    HighlightAll();
    const QString words = finder->Text();
    int count = view->extraSelections().size();
    if (words.isEmpty() || count == 0) {
        finder->ShowCount(0, 0);
        return 0;
    }
    QTextDocument::FindFlags flags = finder->MatchCase() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    if (!forward)
        flags |= QTextDocument::FindBackward;
    // The search starts at the current selection, so repeated calls step from match to match. When
    // nothing is left in that direction, the cursor jumps to the other end and the search runs
    // once more; a match exists by then, since count is not 0.
    if (!view->find(words, flags)) {
        // Round the end of the text.
        QTextCursor c = view->textCursor();
        c.movePosition(forward ? QTextCursor::Start : QTextCursor::End);
        view->setTextCursor(c);
        view->find(words, flags);
    }
    // The place counts from 1: on the second of five matches the bar receives 2 and 5. It stays 0
    // if no marked match starts where the selection does.
    int at = 0;
    const QList<QTextEdit::ExtraSelection> all = view->extraSelections();
    for (int i = 0; i < all.size(); i++)
        if (all[i].cursor.selectionStart() == view->textCursor().selectionStart())
            at = i + 1;
    finder->ShowCount(at, count);
    return count;
}
