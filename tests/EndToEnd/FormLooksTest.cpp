// Form controls as the real binary draws them, measured in the picture: a
// check box is 13 x 13 pixels at the default font with a mark when
// checked, a radio box has a dot, a text field is as many average
// characters wide as its SIZE, and the focused control has a blue ring.
#include "tests/EndToEnd/RenderFixture.h"

#include <cstdlib>

namespace {

class FormLooksTest : public RenderTest {
protected:
    static bool Outline(QRgb c) { return qRed(c) == 118 && qGreen(c) == 118 && qBlue(c) == 118; }
    static bool Bevel(QRgb c) { return qRed(c) == 128 && qGreen(c) == 128 && qBlue(c) == 128; }
    static bool Ring(QRgb c) { return qRed(c) == 16 && qGreen(c) == 96 && qBlue(c) == 214; }
    static bool Ink(QRgb c) { return qRed(c) < 90 && qGreen(c) < 90 && qBlue(c) < 90; }
};

}   // namespace

TEST_F(FormLooksTest, BoxesAreThirteenPixelsWithAMarkOrADot)
{
    QImage unchecked = Render("unchecked", "<input type=checkbox>");
    QImage checked = Render("checked", "<input type=checkbox checked>");
    ASSERT_FALSE(unchecked.isNull());
    ASSERT_FALSE(checked.isNull());
    QRect box = Box(unchecked, Outline);
    EXPECT_EQ(box.size(), QSize(13, 13));
    EXPECT_EQ(Count(unchecked, Ink), 0);
    EXPECT_EQ(Box(checked, Outline), box);
    QRect mark = Box(checked, Ink);
    EXPECT_GT(Count(checked, Ink), 12) << "a check mark";
    EXPECT_TRUE(box.contains(mark)) << "inside the box";

    // A radio box is a smoothed circle: whatever is not the page's white.
    QImage off = Render("radio_off", "<input type=radio>");
    QImage on = Render("radio_on", "<input type=radio checked>");
    auto drawn = [](QRgb c) { return qGray(c) < 250; };
    EXPECT_EQ(Box(off, drawn).size(), QSize(13, 13));
    EXPECT_EQ(Count(off, Ink), 0);
    QRect dot = Box(on, Ink);
    EXPECT_GE(dot.width(), 3);
    EXPECT_EQ(Box(on, drawn).center(), Box(off, drawn).center());
    EXPECT_LE(std::abs(dot.center().x() - Box(off, drawn).center().x()), 1) << "the dot in the middle";
}

TEST_F(FormLooksTest, TextFieldsAreSizeAverageCharactersWideAndShowTheFocus)
{
    // The sunken bevel's dark top and left edges span the field but for
    // the corner pixels the light edges take: SIZE characters and 8 pixels
    // of bevels and room.
    auto width = [this](const char* name, const char* html, const QStringList& extra = {}) {
        QImage image = Render(name, html, extra);
        return Box(image, Bevel).width() + 1;
    };
    int ten = width("ten", "<input size=10>");
    int twenty = width("twenty", "<input size=20>");
    EXPECT_EQ(width("plain", "<input>"), twenty) << "20 without SIZE";
    EXPECT_GT(ten, 8);
    EXPECT_EQ(twenty - 8, 2 * (ten - 8));
    // Tab gives it the focus: a ring one pixel outside the field.
    QImage focused = Render("focused", "<input size=10>", {"--key", "Tab"});
    QRect ring = Box(focused, Ring);
    QRect field = Box(focused, Bevel);
    EXPECT_EQ(ring, field.adjusted(-1, -1, 2, 2));
}
