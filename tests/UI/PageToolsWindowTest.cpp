// The page tools of a browser window, in the test's own process: the
// find bar and its keys, selecting with the mouse, the context menu for
// what lies under the pointer, zoom per window, the pointer's shape, the
// source window, and printing through the print dialogs.

#include "Engine/Browsing/History.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "Prefs/Model/Pref.h"
#include "UI/FindBar.h"
#include "UI/HTMLView.h"
#include "UI/SourceWindow.h"
#include "UI/StatusBarView.h"
#include "UI/UiCodes.h"
#include "UI/UrlText.h"
#include "UI/VNWindow.h"
#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QClipboard>
#include <QFontInfo>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPageSetupDialog>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Each test gets its own VNWindow and temporary folder, while the history and Pref::Default are
// shared by the whole process, so SetUp and TearDown both set them. Input goes straight to the
// view with sendEvent, which runs the handlers before it returns; a test can check most results on
// the next line and needs WaitFor only for page loads.
class PageToolsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        History::history.Clear();
        Pref::Default.SetOnline(false);
        window = new VNWindow(QRect(10, 30, 600, 400));
        window->show();
        dir = MakeTempDir("velnor-tools");
    }
    void TearDown() override
    {
        // (A window takes its pop-ups with it.)
        std::vector<QPointer<QWidget>> others;
        // The windows are collected first and deleted afterwards through QPointer. Deleting one
        // may take another in the list with it; that pointer then reads null, and deleting null
        // does nothing, where a raw pointer would be deleted twice.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != window.data() && (qobject_cast<VNWindow*>(w) || qobject_cast<SourceWindow*>(w)))
                others.emplace_back(w);
        for (const QPointer<QWidget>& w : others)
            delete w.data();
        delete window.data();
        // Objects handed to deleteLater wait for an event loop. Sending their DeferredDelete
        // events here destroys them now, so that none is still among the top-level widgets when
        // the next test looks through them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        History::history.Clear();
        Pref::Default.SetOnline(true);
    }
    // Shows html (written as name) and lays it out.
    HTMLView* Show(const char* name, const std::string& html)
    {
        std::string path = dir + "/" + name;
        WriteFile(path, html);
        std::string url = "file://" + path;
        window->SetUrl(url.c_str());
        // The address field tells when the window has gone to the page, so the view is fetched and
        // settled only after it matches. A timeout is recorded as a failure but does not leave the
        // helper.
        EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == url; }));
        HTMLView* view = window->PageView();
        view->Settle();
        return view;
    }
    void Dispatch(uint32 code)
    {
        // The message goes to the handler directly and not through the window's queue, so the
        // command has run when Dispatch returns. For a command that opens a modal dialog this
        // means that Dispatch blocks until the dialog is closed.
        BMessage m(code);
        window->MessageReceived(&m);
    }
    QString Count() const { return window->Finder()->findChild<QLabel*>("FindCount")->text(); }
    // The page's run of text, and the view point over its middle.
    const StrDocElem* Run(const char* text)
    {
        // The walk starts at the last element and goes back through the source, so of two runs
        // with the same text the later one is found. The whole run must match: "a link" is two
        // runs, which is why the tests ask for "link".
        for (DocElem* e = window->PageView()->Formatter()->LastAdded(); e != nullptr; e = e->sourcePrev)
            if (auto* s = dynamic_cast<StrDocElem*>(e); s && std::strcmp(s->text, text) == 0)
                return s;
        // ADD_FAILURE marks the test as failed but lets it go on, so the caller receives null.
        // Over turns that into the point (0, 0).
        ADD_FAILURE() << "no run " << text;
        return nullptr;
    }
    QPoint Over(const char* text)
    {
        const StrDocElem* s = Run(text);
        // A run's width includes the gap after it, so the gap is taken off to hit the middle of
        // the word itself. With x 40, w 36 and gap 4 the point is at 40 + 16 = 56. The sums are in
        // page coordinates; ViewPoint turns them into the view's, which differ once the page is
        // scrolled or zoomed.
        return s ? window->PageView()->ViewPoint(QPoint(s->x + (s->w - s->gap) / 2, s->y + s->h / 2)) : QPoint();
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        HTMLView* view = window->PageView();
        // As in Qt's own events, a release reports no button still held, and a move names no
        // button of its own but keeps the held ones. A drag therefore passes LeftButton with
        // MouseMove, and plain hovering passes NoButton.
        Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        if (type == QEvent::MouseMove)
            button = Qt::NoButton;
        QMouseEvent e(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, held, mods);
        QCoreApplication::sendEvent(view, &e);
    }
    void Click(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, mods);
    }

    QPointer<VNWindow> window;
    std::string dir;
};

}   // namespace

TEST_F(PageToolsWindowTest, FindBarCountsStepsRoundAndCloses)
{
    HTMLView* view = Show("find.html", "<p>one apple, two Apples</p><p>three \xC3\xA0pple</p>");
    // "/" on the page opens the bar with the focus in its field.
    PressKey(view, Qt::Key_Slash, Qt::NoModifier, "/");
    FindBar* bar = window->Finder();
    ASSERT_TRUE(bar->isVisible());
    auto* field = bar->findChild<QLineEdit*>("FindText");
    // The window's own focusWidget is asked, not the application's, because it names the field
    // even when the desktop has not made this window active.
    EXPECT_EQ(window->focusWidget(), field);
    // The capture has to begin before the first search, because the lines that each search writes
    // to stderr are checked further down. It also has to be ended by GetCapturedStderr before
    // another capture can start.
    testing::internal::CaptureStderr();
    field->setText("apple");
    EXPECT_EQ(Count(), "1 of 3");
    // The rows build on each other, starting from "1 of 3". Three Returns go to 2, to 3 and round
    // to 1; Shift+Return from there goes backwards past the top and lands on 3. Reordering the
    // rows changes the expected counts.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        const char* count;
        const char* status;   // null: the status bar is not asked
    } kSteps[] = {
        {Qt::Key_Return, Qt::NoModifier, "2 of 3", nullptr},
        {Qt::Key_Return, Qt::NoModifier, "3 of 3", nullptr},
        {Qt::Key_Return, Qt::NoModifier, "1 of 3", "Reached the end of the page, continued from the top"},
        {Qt::Key_Return, Qt::ShiftModifier, "3 of 3", "Reached the top of the page, continued from the bottom"},
    };
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.count);
        PressKey(field, s.key, s.mods, "\r");
        EXPECT_EQ(Count(), s.count);
        if (s.status) {
            EXPECT_STREQ(window->StatusBar()->Text(), s.status);
        }
    }
    // Nothing for words the page lacks; case counts once asked to.
    field->setText("pear");
    EXPECT_EQ(Count(), "No matches");
    field->setText("Apple");
    // Ticking the box searches again by itself, with the field untouched. Of the three matches
    // only the one in "Apples" has the capital A, so one is left.
    bar->findChild<QCheckBox*>("FindCase")->setChecked(true);
    EXPECT_EQ(Count(), "1 of 1");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Find \"apple\": 3 of 3\n"), std::string::npos);
    EXPECT_NE(err.find("Find \"pear\": 0 of 0\n"), std::string::npos);

    // Escape closes the bar and the page's highlights; Find Again still
    // finds with the bar closed.
    PressKey(field, Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(view->Formatter()->Find().Count(), 0u);
    Dispatch(ui::kFindAgain);
    EXPECT_FALSE(bar->isVisible());
    // The bar's last words and its case setting outlive the closing: "Apple" with case still gives
    // one match. Current counts from zero, so 0 here is what the bar would show as "1 of 1".
    EXPECT_EQ(view->Formatter()->Find().Count(), 1u);
    EXPECT_EQ(view->Formatter()->Find().Current(), 0);
}

TEST_F(PageToolsWindowTest, MouseSelectsCharactersWordsAndLines)
{
    HTMLView* view = Show("select.html", "<p>alpha beta gamma<br>delta epsilon</p>");
    const StrDocElem* gamma = Run("gamma");
    const StrDocElem* delta = Run("delta");
    // The condition is never true, so this waits out the full time, 50 ms longer than a double
    // click may take. Without it the next press would count as one more click of the series
    // before. The events sent here are plain presses, never MouseButtonDblClick, so the view has
    // to count the clicks itself.
    auto pause = [] { WaitFor([] { return false; }, QApplication::doubleClickInterval() + 50); };
    // A double click takes the word, a triple click the line.
    Click(Over("beta"));
    Click(Over("beta"));
    EXPECT_EQ(view->SelectedText(), "beta");
    // This third click follows within the interval and widens the word to its line. The line ends
    // at the BR, so "delta epsilon" stays out.
    Click(Over("beta"));
    EXPECT_EQ(view->SelectedText(), "alpha beta gamma");
    // A click alone selects nothing; Shift+click extends from it.
    pause();
    // A point left of the text, at the height of the first line, puts the anchor before "alpha".
    // The Shift+click below lands at x 500, to the right of the last word, so the selection takes
    // both lines whole.
    Click(view->ViewPoint(QPoint(-5, gamma->y + 2)));
    EXPECT_FALSE(view->HasSelection());
    pause();
    Click(view->ViewPoint(QPoint(500, delta->y + 2)), Qt::ShiftModifier);
    EXPECT_EQ(view->SelectedText(), "alpha beta gamma\ndelta epsilon");
    // A drag from the start of a word to the end of another.
    pause();
    // One pixel inside the left edge of "gamma" is nearest to the boundary before its first
    // letter. The end point is one pixel short of the right edge of "delta", with the gap taken
    // off, so it falls after the last letter and brings no space along.
    Mouse(QEvent::MouseButtonPress, view->ViewPoint(QPoint(gamma->x + 1, gamma->y + 2)), Qt::LeftButton);
    QPoint end = view->ViewPoint(QPoint(delta->x + delta->w - delta->gap - 1, delta->y + 2));
    Mouse(QEvent::MouseMove, end, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, end, Qt::LeftButton);
    EXPECT_EQ(view->SelectedText(), "gamma\ndelta");
    // Edit > Select All and Copy: the text, and the HTML.
    Dispatch(ui::kSelectAll);
    Dispatch(ui::kCopy);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "alpha beta gamma\ndelta epsilon");
    EXPECT_NE(QApplication::clipboard()->mimeData()->html().indexOf("alpha beta gamma<br>delta epsilon"), -1)
        << QApplication::clipboard()->mimeData()->html().toStdString();
}

TEST_F(PageToolsWindowTest, ContextMenuOffersWhatLiesUnderThePointer)
{
    // The picture is written before the page that shows it, so it can be read when the page is
    // loaded and laid out.
    WriteFile(dir + "/pic.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\"></svg>");
    HTMLView* view = Show("menu.html",
        "<p>plain words <a href=\"next.html\">a link</a></p><p><img src=\"pic.svg\" width=40 height=30></p>"
        "<p><a href=\"b.html\"><img src=\"pic.svg\" width=40 height=30 alt=both></a></p>");
    // Opens the menu at a view point and returns its labels joined by commas, with "-" for a
    // separator. ShowContextMenu comes back while the menu is still up, so the menu can be found
    // by its object name. It is deleted at once; otherwise the next call would find it too and
    // append its labels.
    auto items = [&](QPoint at) {
        window->ShowContextMenu(at, view->mapToGlobal(at));
        QStringList labels;
        for (QMenu* m : window->findChildren<QMenu*>("PageContextMenu")) {
            for (QAction* a : m->actions())
                labels << (a->isSeparator() ? "-" : a->text());
            m->close();
            delete m;
        }
        return labels.join(",").toStdString();
    };
    // The pictures' boxes: the first and the second IMG.
    std::vector<DocElem*> pictures;
    // The elements come last to first, so each picture is put in front of those already found.
    // That restores the source order: index 0 is the plain picture, index 1 the one inside the
    // link.
    for (DocElem* e = view->Formatter()->LastAdded(); e != nullptr; e = e->sourcePrev)
        if (std::strcmp(e->toString(), "IMG") == 0)
            pictures.insert(pictures.begin(), e);
    ASSERT_EQ(pictures.size(), 2u);
    auto middle = [&](DocElem* e) { return view->ViewPoint(QPoint(e->x + e->w / 2, e->y + e->h / 2)); };
    const std::string link = "Open Link,Open Link in New Window,Copy Link Location,Save Link As...,Bookmark This Link";
    const std::string picture = "Open Image,Copy Image,Copy Image Location,Save Image As...";
    EXPECT_EQ(items(Over("link")), link);
    EXPECT_EQ(items(middle(pictures[0])), picture);
    EXPECT_EQ(items(middle(pictures[1])), link + ",-," + picture);
    EXPECT_EQ(items(Over("plain")), "Back,Forward,Reload,-,Show HTML,Save As...,Add to Bookmarks");
    view->SelectAll();
    // With a selection the menu offers what can be done with the selected text, in place of the
    // page commands that "plain" gave just before. This check comes last because the selection
    // stays.
    EXPECT_EQ(items(Over("words")), "Copy,Find");
}

// Ctrl+click and the middle button open a link in a window of its own
// and leave this one on its page; over plain text they open nothing.
TEST_F(PageToolsWindowTest, ControlClickAndTheMiddleButtonOpenALinkInANewWindow)
{
    Show("opener.html", "<p>plain words <a href=\"next.html\">a link</a></p>");
    WriteFile(dir + "/next.html", "<p>next</p>");
    const QString shown = window->LocationField()->text();
    const struct {
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        const char* over;
        bool opens;
    } kClicks[] = {
        {Qt::LeftButton, Qt::ControlModifier, "link", true},
        {Qt::MiddleButton, Qt::NoModifier, "link", true},
        {Qt::MiddleButton, Qt::NoModifier, "plain", false},
        {Qt::LeftButton, Qt::ControlModifier, "words", false},
    };
    auto windows = [] {
        std::vector<VNWindow*> all;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<VNWindow*>(w))
                all.push_back(v);
        return all;
    };
    for (const auto& c : kClicks) {
        SCOPED_TRACE(c.over);
        // A window opened by one row stays open during the next ones, so new windows are told by
        // comparing with a list taken just before the click, not by a total.
        const std::vector<VNWindow*> before = windows();
        QPoint at = Over(c.over);
        Mouse(QEvent::MouseButtonPress, at, c.button, c.mods);
        Mouse(QEvent::MouseButtonRelease, at, c.button, c.mods);
        // Runs what the click has queued on the window, so that a new window exists before the
        // list is taken again.
        window->DispatchPending();
        std::vector<VNWindow*> opened;
        for (VNWindow* w : windows())
            if (std::find(before.begin(), before.end(), w) == before.end())
                opened.push_back(w);
        // This must be an ASSERT, since opened[0] is read below. For the rows over plain text it
        // is the proof that nothing was opened.
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_TRUE(WaitFor([&] { return opened[0]->LocationField()->text().endsWith("/next.html"); }))
                << "the new window shows the link's page";
        }
        EXPECT_EQ(window->LocationField()->text(), shown) << "this window stays on its page";
    }
}

TEST_F(PageToolsWindowTest, ZoomIsTheWindowsOwnAndThePointerFollowsWhatItIsOver)
{
    HTMLView* view = Show("zoom.html", "<p>words and <a href=\"x.html\">a link</a></p>");
    // Each row steps on from the one before. The levels are not evenly spaced (90, 80, 67), and 67
    // is the lowest: a further step out stays there and still reports it in the status bar.
    const struct {
        uint32 code;
        int percent;
    } kSteps[] = {{ui::kZoomIn, 110}, {ui::kZoomIn, 120}, {ui::kZoomOut, 110}, {ui::kZoomReset, 100},
        {ui::kZoomOut, 90}, {ui::kZoomOut, 80}, {ui::kZoomOut, 67}, {ui::kZoomOut, 67}};
    for (const auto& s : kSteps) {
        Dispatch(s.code);
        EXPECT_EQ(view->ZoomPercent(), s.percent);
        EXPECT_EQ(std::string(window->StatusBar()->Text()), "Zoom " + std::to_string(s.percent) + " %");
    }
    // The layout is as wide as the view over the zoom.
    view->Settle();
    // At 67 % a view 600 pixels wide has room for int(600 / 0.67) = 895 page units, less the
    // margin on both sides. The qualified names are needed because the view has a width from each
    // of its two bases, a field and a function.
    EXPECT_EQ(view->DrawingSurface::width, int(view->QWidget::width() / 0.67) - 2 * view->PageMargin());
    // Ctrl and the wheel step as the menu does, up to 300 %.
    for (int i = 0; i < 14; i++) {
        QPoint at(50, 50);
        QWheelEvent wheel(QPointF(at), view->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
            Qt::ControlModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
        window->DispatchPending();
    }
    EXPECT_EQ(view->ZoomPercent(), 300);
    EXPECT_STREQ(window->StatusBar()->Text(), "Zoom 300 %");
    // The second window is opened while this one stands at 300 %, so 100 shows that the zoom is
    // not inherited from the opener.
    VNWindow* other = VNWindow::Open(window, nullptr);
    EXPECT_EQ(other->PageView()->ZoomPercent(), 100) << "another window keeps its own zoom";
    // The pointer checks below use a fixed point, (500, 300), that has to lie clear of the text,
    // so the page goes back to 100 % first.
    Dispatch(ui::kZoomReset);

    Mouse(QEvent::MouseMove, Over("link"), Qt::NoButton);
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    Mouse(QEvent::MouseMove, Over("words"), Qt::NoButton);
    EXPECT_EQ(view->cursor().shape(), Qt::IBeamCursor);
    Mouse(QEvent::MouseMove, view->ViewPoint(QPoint(500, 300)), Qt::NoButton);
    EXPECT_EQ(view->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(PageToolsWindowTest, SourceWindowShowsTheBytesInThePagesEncoding)
{
    // Latin-1 bytes, as the page's META says.
    Show("source.html", "<html><head><meta charset=\"iso-8859-1\"></head>\n<body>caf\xE9</body>\n</html>\n");
    Dispatch(ui::kShowHtml);
    SourceWindow* source = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<SourceWindow*>(w))
            source = s;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->View()->toPlainText().toStdString(),
        "<html><head><meta charset=\"iso-8859-1\"></head>\n<body>caf\xC3\xA9</body>\n</html>\n");
    EXPECT_TRUE(source->View()->isReadOnly());
    EXPECT_GT(source->View()->NumbersWidth(), 0);
    // The fixed-width font of the preferences, as PRE text has it.
    EXPECT_EQ(source->View()->font().family(), HTMLView::HostFamily(Pref::Default.FixedFontFamily(kWestern)));
    source->Finder()->Open();
    source->Finder()->findChild<QLineEdit*>("FindText")->setText("body");
    // The word is found in the opening and in the closing tag, which makes two: the search runs
    // over the source, markup included.
    EXPECT_EQ(source->Finder()->findChild<QLabel*>("FindCount")->text(), "1 of 2");
}

// Page Setup and Print share one printer; "Print to PDF" in the print
// dialog prints through the same path as the headless --pdf, and the
// preview shows the pages.
TEST_F(PageToolsWindowTest, PrintToPdfAndThePreviewGoThroughThePrintDialogs)
{
    Show("print.html", "<p>printed words</p><p><a href=\"next.html\">a link</a></p>");
    QPrinter* setUp = nullptr;
    // The dialog runs its own event loop inside Dispatch, so the timer has to be set beforehand;
    // it fires in that loop and finds the dialog as the active modal widget. Closing the dialog
    // lets Dispatch return. An ASSERT in the lambda leaves only the lambda, which is why setUp is
    // checked again afterwards.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPageSetupDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        setUp = dialog->printer();
        dialog->reject();
    });
    Dispatch(ui::kPageSetup);
    ASSERT_NE(setUp, nullptr);

    const std::string pdf = dir + "/printed.pdf";
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->printer(), setUp);
        // The dialog's own file field decides where "Print to PDF" writes.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(QString::fromStdString(pdf));
        if (auto* name = dialog->findChild<QLineEdit*>("filename"))
            name->setText(QString::fromStdString(pdf));
        dialog->accept();
    });
    Dispatch(ui::kPrint);
    EXPECT_STREQ(window->StatusBar()->Text(), "Printed 1 page");
    std::ifstream in(pdf, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    // Link targets stand in the PDF as readable text, so a search of the raw bytes finds them. The
    // relative "next.html" has become a full file URL. The page's words are not looked for this
    // way but through pdftotext, and only where that program is installed.
    EXPECT_NE(bytes.find("/URI (file://" + dir + "/next.html)"), std::string::npos) << "links stay links";
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        QProcess text;
        text.start("pdftotext", {QString::fromStdString(pdf), "-"});
        ASSERT_TRUE(text.waitForFinished(20000));
        EXPECT_NE(text.readAllStandardOutput().indexOf("printed words"), -1) << "text as text";
    }

    // Stays at -1 if the dialog or its preview widget is not found, so a preview that was never
    // reached cannot pass for one without pages.
    int previewed = -1;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (auto* pages = dialog->findChild<QPrintPreviewWidget*>())
            previewed = pages->pageCount();
        dialog->reject();
    });
    Dispatch(ui::kPrintPreview);
    EXPECT_EQ(previewed, 1);
}

// File > Open File asks from the shown page's folder and opens the file
// chosen; a cancelled dialog leaves the page.
TEST_F(PageToolsWindowTest, OpenFileAsksFromThePagesFolder)
{
    Show("first.html", "<p>first</p>");
    const std::string first = window->LocationField()->text().toStdString();
    WriteFile(dir + "/notes.txt", "plain notes\n");
    // Cancelling comes first, while the first page is still shown; after the accepted round the
    // window is on notes.txt. Both rounds start in the same folder, so the folder offered is the
    // same.
    for (bool accept : {false, true}) {
        std::string offered;
        QStringList filters;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            offered = dialog->directory().absolutePath().toStdString();
            filters = dialog->nameFilters();
            if (!accept) {
                dialog->reject();
                return;
            }
            dialog->selectFile(QString::fromStdString(dir + "/notes.txt"));
            // QFileDialog makes accept protected, while in QDialog it is public. The call is
            // virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
        });
        Dispatch(ui::kOpenFile);
        EXPECT_EQ(offered, dir);
        EXPECT_TRUE(filters.filter("*.html").size() > 0 && filters.filter("*.txt").size() > 0
            && filters.filter("*.png").size() > 0)
            << filters.join("; ").toStdString();
        const std::string want = accept ? "file://" + dir + "/notes.txt" : first;
        EXPECT_TRUE(WaitFor([&] { return window->LocationField()->text().toStdString() == want; }))
            << window->LocationField()->text().toStdString();
    }
}
