// What --key sends: a key name as Qt writes it presses that key (with its
// modifiers), which a shortcut of the window takes unless the widget
// claims it first; anything else is typed a character at a time.
#include "UI/HeadlessRunner.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

#include <string>
#include <vector>

namespace {

// Records the key presses it gets; claims the keys of claimed before the
// window's shortcuts.
class KeyRecorder : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<std::string> pressed;
    QList<QKeySequence> claimed;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (claimed.contains(QKeySequence(k->keyCombination()))) {
                e->accept();
                return true;
            }
        }
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            pressed.push_back(QKeySequence(k->keyCombination()).toString().toStdString() + "/"
                + k->text().toStdString());
            return true;
        }
        return QWidget::event(e);
    }
};

}   // namespace

TEST(HeadlessKeysTest, KeyNamesPressKeysAndTheRestIsTyped)
{
    const struct {
        const char* keys;
        std::vector<std::string> pressed;
    } kCases[] = {
        {"Down", {"Down/"}},
        {"PageDown", {"PgDown/"}},
        {"PgUp", {"PgUp/"}},
        {"F3", {"F3/"}},
        {"Escape", {"Esc/\x1b"}},
        {"Space", {"Space/ "}},
        {"Return", {"Return/\r"}},
        {"Shift+Tab", {"Shift+Tab/\t"}},
        {"Alt+Down", {"Alt+Down/"}},
        {"Ctrl+Shift+Right", {"Ctrl+Shift+Right/"}},
        {"cd", {"C/c", "D/d"}},   // a Qt name too ("CD"), but not as Qt writes it
        {"typed text", {"T/t", "Y/y", "P/p", "E/e", "D/d", "Space/ ", "T/t", "E/e", "X/x", "T/t"}},
        {"A", {"A/A"}},           // one character is typed
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.keys);
        QWidget window;
        auto* view = new KeyRecorder(&window);
        HeadlessRunner::SendKeys(view, c.keys);
        EXPECT_EQ(view->pressed, c.pressed);
    }
}

TEST(HeadlessKeysTest, TheWindowsShortcutTakesAKeyTheWidgetDoesNotClaim)
{
    QWidget window;
    auto* view = new KeyRecorder(&window);
    auto* back = new QAction(&window);
    back->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Left));
    window.addAction(back);
    int triggered = 0;
    QObject::connect(back, &QAction::triggered, [&triggered] { triggered++; });
    HeadlessRunner::SendKeys(view, "Ctrl+Left");
    EXPECT_EQ(triggered, 1);
    EXPECT_TRUE(view->pressed.empty());
    view->claimed = {QKeySequence(Qt::ControlModifier | Qt::Key_Left)};
    HeadlessRunner::SendKeys(view, "Ctrl+Left");
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(view->pressed, std::vector<std::string>{"Ctrl+Left/"});
    back->setEnabled(false);
    view->claimed.clear();
    HeadlessRunner::SendKeys(view, "Ctrl+Left");
    EXPECT_EQ(triggered, 1) << "a disabled shortcut takes nothing";
    EXPECT_EQ(view->pressed.size(), 2u);
}
