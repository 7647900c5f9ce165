/*
 * Checks the toolbar's background, page icon and buttons, and how buttons travel between toolbars.
 * The background tests set bitmaps as tiles, have the bar compute its picture and read pixels back
 * to see which tile lies where. The replicant tests archive a ToolView into a BMessage, flatten it
 * to bytes and rebuild a button from them, once by a direct call and once through a drop event. A
 * press only queues a message on the window, so the click tests compare the queue's length before
 * and after.
 */
#include "Platform/Core/Message.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/TranslationUtils.h"
#include "UI/Alert.h"
#include "UI/ToolBarView.h"
#include "UI/ToolView.h"
#include "UI/UiCodes.h"
#include "UI/VNWindow.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QDropEvent>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The colour is written as alpha, red, green, blue; the callers pass full alpha, so the
// premultiplied format leaves it unchanged. The bitmap is new at every call, and callers that keep
// it themselves hold it in a unique_ptr.
BBitmap* Picture(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return new BBitmap(image);
}

// Sends a single press or release, not a whole click, so that a test can look at the button in
// between. The default point lies well inside a button of 32 by 31.
void Click(QWidget* w, QEvent::Type type, QPoint at = {5, 5})
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

}   // namespace

TEST(ToolBarTest, BackgroundTilesRepeatThenJoinThenFill)
{
    ToolBarView bar(nullptr);
    // Bounds widths 10, 20 and 30 (pictures one pixel wider).
    bar.SetTiles(Picture(11, 33, 0xFFFF0000), Picture(21, 33, 0xFF00FF00), Picture(31, 33, 0xFF0000FF));
    std::vector<int> wide = bar.computeBitmap(600, 33);
    std::vector<int> want;
    // At 600 wide the first tile repeats every 10 units from 0 to 390, the joining tile stands
    // once at 400, and the third fills from 420 in steps of 30; its last copy starts at 570 and
    // ends exactly at the edge.
    for (int x = 0; x < 400; x += 10)
        want.push_back(x);
    want.push_back(400);
    for (int x = 420; x < 600; x += 30)
        want.push_back(x);
    EXPECT_EQ(wide, want);
    ASSERT_NE(bar.Background(), nullptr);
    // The mask drops the alpha byte. Column 5 lies in a repeated tile, 405 in the join (400 to
    // 419) and 500 in the fill, so each of the three colours is seen once.
    EXPECT_EQ(bar.Background()->pixel(5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(bar.Background()->pixel(405, 5) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(bar.Background()->pixel(500, 5) & 0xFFFFFF, 0x0000FFu);

    std::vector<int> narrow = bar.computeBitmap(300, 33);
    ASSERT_GT(narrow.size(), 20u);
    // Twenty copies of the first tile take up 0 to 199 and are entries 0 to 19, so entry 20 is the
    // joining tile at 200.
    EXPECT_EQ(narrow[20], 200) << "limit 200 below 400 units";

    bar.SetTiles(nullptr, Picture(21, 33, 0xFF00FF00), nullptr);
    EXPECT_TRUE(bar.computeBitmap(600, 33).empty()) << "a missing tile leaves the background empty";
}

TEST(ToolBarTest, ShippedTilesCoverAnyWidthWithoutASeam)
{
    ToolBarView bar(nullptr);
    auto tile = [](const char* file) {
        return BTranslationUtils::GetBitmapFile((std::string(VELNOR_SOURCE_DIR) + "/share/Icons/" + file).c_str());
    };
    bar.SetTiles(tile("BackGround1.png"), tile("BackGround1_2.png"), tile("BackGround2.png"));
    // One width below 400 and one above it, so that both limits for the first tile are tried with
    // the real pictures.
    for (int width : {320, 1600}) {
        SCOPED_TRACE(width);
        ASSERT_FALSE(bar.computeBitmap(width, ToolBarView::kHeight).empty()) << "the tiles are read";
        const QImage& image = *bar.Background();
        ASSERT_EQ(image.width(), width);
        // Neighbouring columns differ by a shade at most: no edge shows,
        // and no column is left to the panel colour.
        int worst = 0;
        for (int y = 0; y < image.height(); y++) {
            for (int x = 1; x < width; x++) {
                QColor a = image.pixelColor(x - 1, y);
                QColor b = image.pixelColor(x, y);
                worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                    std::abs(a.blue() - b.blue())});
            }
        }
        EXPECT_LE(worst, 3);
        // The last column would still have the panel colour if the fill stopped short of the right
        // edge.
        EXPECT_NE(image.pixelColor(width - 1, 0), QColor(ui::kPanelGray, ui::kPanelGray, ui::kPanelGray));
    }
}

TEST(ToolBarTest, StopIsTheOnlyRedButtonAndOnlyWhileALoadRuns)
{
    // Stop is enabled only while a page loads: its picture is red then,
    // grey otherwise; no other button's picture is red.
    auto redPixels = [](const char* file) {
        std::unique_ptr<BBitmap> b(
            BTranslationUtils::GetBitmapFile((std::string(VELNOR_SOURCE_DIR) + "/share/Icons/" + file).c_str()));
        // A picture that cannot be read gives -1, which fails both kinds of check below; a plain 0
        // would let a missing file pass as "not red".
        if (!b || !b->Image())
            return -1;
        const QImage image = b->Image()->convertToFormat(QImage::Format_ARGB32);
        int n = 0;
        for (int y = 0; y < image.height(); y++)
            for (int x = 0; x < image.width(); x++) {
                QRgb c = image.pixel(x, y);
                // The comparison adds 1 for each pixel that is more than half opaque and clearly
                // red, with red above 150 and green and blue below 80.
                n += qAlpha(c) > 128 && qRed(c) > 150 && qGreen(c) < 80 && qBlue(c) < 80;
            }
        return n;
    };
    EXPECT_GT(redPixels("StopHigh.png"), 50);
    EXPECT_EQ(redPixels("StopDisabled.png"), 0);
    for (const char* other : {"BackHigh.png", "NextHigh.png", "ReloadHigh.png", "HomeHigh.png", "SaveHigh.png"}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(redPixels(other), 0);
    }
}

TEST(ToolBarTest, PageIconIsACopyFittedToItsSlot)
{
    ToolBarView bar(nullptr);
    EXPECT_EQ(bar.DocumentIcon(), nullptr);
    std::unique_ptr<BBitmap> icon(Picture(48, 24, 0xFF0000FF));
    bar.SetDocumentIcon(icon.get());
    icon.reset();   // the page drops its picture; the toolbar keeps its own
    ASSERT_NE(bar.DocumentIcon(), nullptr);
    // The icon is scaled by its longer side and keeps its shape: 48 by 24 shrinks to a third, 16
    // by 8. The 10 by 10 icon further down already fits and is not enlarged.
    EXPECT_EQ(bar.DocumentIcon()->size(), QSize(16, 8));
    bar.resize(600, ToolBarView::kHeight);
    QImage shot = bar.grab().toImage();
    // The middle of the 16 by 8 icon when its corner is at (3, 5), read from the toolbar as it is
    // really drawn.
    EXPECT_EQ(shot.pixel(3 + 8, 5 + 4) & 0xFFFFFF, 0x0000FFu);
    std::unique_ptr<BBitmap> small(Picture(10, 10, 0xFFFF0000));
    bar.SetDocumentIcon(small.get());
    EXPECT_EQ(bar.DocumentIcon()->size(), QSize(10, 10));
    bar.SetDocumentIcon(nullptr);
    EXPECT_EQ(bar.DocumentIcon(), nullptr);
}

TEST(ToolBarTest, ButtonsAndEnabledStates)
{
    ToolBarView bar(nullptr);
    const struct {
        uint32 code;
        const char* name;
        int offset;   // from the first button
        bool enabled;
    } kButtons[] = {
        {ui::kBack, "Back", 0, true}, {ui::kForward, "Next", 32, true}, {ui::kStop, "Stop", 64, false},
        {ui::kReloadButton, "Reload", 96, true}, {ui::kHome, "Home", 128, true}, {ui::kSave, "Save", 160, false},
    };
    ASSERT_EQ(bar.Buttons().size(), 6u);
    // At the right end of the narrowest toolbar.
    int first = ToolBarView::kMinWidth - ToolBarView::kRightMargin - 6 * 32;
    for (auto& b : kButtons) {
        SCOPED_TRACE(b.name);
        ToolView* v = bar.Button(b.code);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->objectName().toStdString(), b.name);
        EXPECT_EQ(v->x(), first + b.offset);
        EXPECT_EQ(v->width(), 32);
        EXPECT_EQ(v->IsEnabled(), b.enabled);
        EXPECT_TRUE(v->IsBuiltIn());
        EXPECT_FALSE(v->toolTip().isEmpty()) << "every button says what it does";
    }
    ToolView* stop = bar.Button(ui::kStop);
    int before = stop->Invalidations();
    bar.SetEnabled(ui::kStop, true);
    bar.SetEnabled(ui::kStop, false);
    bar.SetEnabled(ui::kStop, false);
    // Enabling and the first disabling each change the state and redraw once. The second disabling
    // finds nothing to change, hence two and not three.
    EXPECT_EQ(stop->Invalidations(), before + 2) << "disabling twice invalidates once";
    bar.SetEnabled(FourCC("none"), true);   // no button carries it
    EXPECT_EQ(bar.Button(FourCC("none")), nullptr);
}

TEST(ToolBarTest, ArchiveRestoresAReplicant)
{
    SetAlertsPrinted(true);
    ToolView original(QRect(260, 0, 32, 31), "Back", new BMessage(ui::kBack), Picture(32, 31, 0xFF112233),
        Picture(32, 31, 0xFF445566), nullptr);
    // The button is disabled before it is archived to show that this state does not travel: the
    // copy below comes back enabled.
    original.SetEnabled(false);
    BMessage archive;
    ASSERT_EQ(original.Archive(&archive, true), B_OK);
    const char* cls = nullptr;
    ASSERT_EQ(archive.FindString("class", &cls), B_OK);
    EXPECT_STREQ(cls, "ToolView");
    const char* addOn = nullptr;
    ASSERT_EQ(archive.FindString("add_on", &addOn), B_OK);
    EXPECT_STREQ(addOn, "application/x-vnd.Velnor");

    // Through the bytes a drag carries.
    std::vector<char> bytes(size_t(archive.FlattenedSize()));
    ASSERT_EQ(archive.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);
    BMessage carried;
    ASSERT_EQ(carried.Unflatten(bytes.data(), ssize_t(bytes.size())), B_OK);

    ToolBarView shelf(nullptr);
    ToolView* restored = shelf.AddReplicant(&carried, 40, 0);
    ASSERT_NE(restored, nullptr);
    EXPECT_TRUE(restored->IsEnabled()) << "archives say enabled";
    EXPECT_FALSE(restored->IsBuiltIn());
    ASSERT_NE(restored->Message(), nullptr);
    EXPECT_EQ(restored->Message()->what, ui::kBack);
    ASSERT_TRUE(restored->Low() && restored->High());
    EXPECT_EQ(restored->High()->PixelAt(3, 3), 0xFF445566u);
    EXPECT_EQ(restored->Low()->PixelAt(3, 3), 0xFF112233u);
    EXPECT_EQ(restored->x(), 40);

    BMessage other;
    other.AddString("class", "Something");
    // The class name decides: an archive of another class gives null. One that names ToolView and
    // holds nothing else still gives a button, with a message but no pictures.
    EXPECT_EQ(ToolView::Instantiate(&other), nullptr);
    BMessage empty;
    empty.AddString("class", "ToolView");
    std::unique_ptr<ToolView> bare(ToolView::Instantiate(&empty));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->Low(), nullptr);
    EXPECT_EQ(bare->Shown(), nullptr) << "without pictures only the background is drawn";
    ASSERT_NE(bare->Message(), nullptr);
}

TEST(ToolBarTest, DroppedButtonBecomesAReplicantThatPostsToItsNewWindow)
{
    ToolView source(QRect(0, 0, 32, 31), "Home", new BMessage(ui::kHome), Picture(32, 31, 0xFF000000),
        Picture(32, 31, 0xFFFFFFFF), nullptr);
    BMessage archive;
    source.Archive(&archive, true);
    std::vector<char> bytes(size_t(archive.FlattenedSize()));
    ASSERT_EQ(archive.Flatten(bytes.data(), ssize_t(bytes.size())), B_OK);

    auto* window = new VNWindow(QRect(10, 30, 600, 400));
    window->show();
    ToolBarView* bar = window->ToolBar();
    size_t before = bar->Buttons().size();
    QMimeData data;
    data.setData(ToolView::kDragType, QByteArray(bytes.data(), int(bytes.size())));
    // Qt sends a drag-enter before any drop, and a widget that does not accept it gets no drop, so
    // the acceptance is checked first.
    QDragEnterEvent enter(QPoint(500, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(500, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &drop);
    ASSERT_EQ(bar->Buttons().size(), before + 1);
    ToolView* replicant = bar->Buttons().back();
    EXPECT_FALSE(replicant->IsBuiltIn());
    // Counted after the drop, so that only the press can make the difference.
    int queued = window->CountQueued();
    Click(replicant, QEvent::MouseButtonPress);
    EXPECT_EQ(window->CountQueued(), queued + 1) << "the replicant posts to the window it is in";

    // The type is the right one but the bytes do not unflatten into a message, so the drop has to
    // leave the row of buttons as it was.
    QMimeData junk;
    junk.setData(ToolView::kDragType, QByteArray("not a message"));
    QDropEvent bad(QPointF(500, 10), Qt::CopyAction, &junk, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &bad);
    EXPECT_EQ(bar->Buttons().size(), before + 1);
    delete window;
}

TEST(ToolBarTest, PressPostsToTheWindowAndLeavingReleases)
{
    auto* window = new VNWindow(QRect(10, 30, 600, 400));
    window->show();
    ToolView* home = window->ToolBar()->Button(ui::kHome);
    int queued = window->CountQueued();
    Click(home, QEvent::MouseButtonPress);
    EXPECT_TRUE(home->IsPressed());
    // The message is posted by the press itself; no release has been sent yet.
    EXPECT_EQ(window->CountQueued(), queued + 1);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(home, &leave);
    EXPECT_FALSE(home->IsPressed()) << "leaving ends the press";

    ToolView* stop = window->ToolBar()->Button(ui::kStop);
    // The count is taken afresh because the message from the Home button may still be waiting in
    // the queue.
    queued = window->CountQueued();
    Click(stop, QEvent::MouseButtonPress);
    Click(stop, QEvent::MouseButtonRelease);
    EXPECT_EQ(window->CountQueued(), queued) << "a disabled button posts nothing";
    EXPECT_FALSE(stop->IsPressed());
    delete window;
}
