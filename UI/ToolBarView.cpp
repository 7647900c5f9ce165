/*
 * Builds the toolbar from a table of buttons, places them with the location field, and paints a
 * background composed beforehand. A resize runs the whole chain: LayOut moves the children,
 * computeBitmap redraws the background image, and paintEvent then only copies that image and the
 * page icon. Built-in buttons and dropped replicants share one list, but LayOut moves only the
 * built-in ones. A drop goes through dragEnterEvent, dropEvent and AddReplicant, which restores
 * the button from its archive.
 */
#include "UI/ToolBarView.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Message.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/TranslationUtils.h"
#include "Prefs/Model/Pref.h"
#include "UI/SharedFiles.h"
#include "UI/ToolView.h"
#include "UI/UiCodes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

#include <string>

namespace {

// Null when no file is named or it is not found; otherwise the caller owns the bitmap.
BBitmap* LoadIcon(const char* file)
{
    if (!file)
        return nullptr;
    std::string path = SharedFiles::Find(file);
    return path.empty() ? nullptr : BTranslationUtils::GetBitmapFile(path.c_str());
}

struct ButtonSpec {
    const char* name;
    uint32 code;
    const char* low;
    const char* high;
    const char* disabled;
    bool enabled;
    const char* tip;   // what the button does, with the menu's shortcut
};

const ButtonSpec kButtons[] = {
    {"Back", ui::kBack, "Icons/BackLow.png", "Icons/BackHigh.png", nullptr, true, "Back to the page before (Ctrl+Left)"},
    {"Next", ui::kForward, "Icons/NextLow.png", "Icons/NextHigh.png", nullptr, true,
        "Forward to the page after (Ctrl+Right)"},
    {"Stop", ui::kStop, "Icons/StopLow.png", "Icons/StopHigh.png", "Icons/StopDisabled.png", false,
        "Stop loading (Escape)"},
    {"Reload", ui::kReloadButton, "Icons/ReloadLow.png", "Icons/ReloadHigh.png", "Icons/ReloadDisabled.png", true,
        "Load the page again (Ctrl+R)"},
    {"Home", ui::kHome, "Icons/HomeLow.png", "Icons/HomeHigh.png", nullptr, true, "Go to the home page (Ctrl+H)"},
    {"Save", ui::kSave, "Icons/SaveLow.png", "Icons/SaveHigh.png", "Icons/SaveDisabled.png", false,
        "Save the page or the picture, asking where (Ctrl+S)"},
};
// LayOut reserves kButtonCount places, so a row added to the table without raising the count would
// push the last button past the right edge.
static_assert(sizeof kButtons / sizeof kButtons[0] == ToolBarView::kButtonCount, "one place per button");

}   // namespace

ToolBarView::ToolBarView(BLooper*, QWidget* parent) : QWidget(parent)
{
    setObjectName("ToolBar");
    setFixedHeight(kHeight);
    setMinimumWidth(kMinWidth);
    setAcceptDrops(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(ui::kPanelGray, ui::kPanelGray, ui::kPanelGray));
    setPalette(p);
    tiles[0].reset(LoadIcon("Icons/BackGround1.png"));
    tiles[1].reset(LoadIcon("Icons/BackGround1_2.png"));
    tiles[2].reset(LoadIcon("Icons/BackGround2.png"));
    for (const ButtonSpec& b : kButtons) {
        // The button takes over the message and the pictures. A null disabled picture is allowed:
        // the low one then stands in.
        auto* button = new ToolView(QRect(0, 0, kButtonWidth, kHeight - 2), b.name, new BMessage(b.code),
            LoadIcon(b.low), LoadIcon(b.high), LoadIcon(b.disabled), this);
        button->SetEnabled(b.enabled);
        button->setToolTip(QString::fromUtf8(b.tip));
        buttons.push_back(button);
    }
    LayOut(kMinWidth);
}

void ToolBarView::SetLocationField(QWidget* field)
{
    locationField = field;
    LayOut(width() > kMinWidth ? width() : kMinWidth);
}

void ToolBarView::LayOut(int w)
{
    // At the least width, 316, the first button is at 316 - 4 - 192 = 120 and the field is 120 -
    // 10 - 30 = 80 wide. At 600 they are 404 and 364. A narrower w is laid out as 316, so the
    // field never shrinks below 80.
    int x = (w > kMinWidth ? w : kMinWidth) - kRightMargin - kButtonCount * kButtonWidth;
    if (locationField)
        locationField->setGeometry(kFieldLeft, kFieldTop, x - kFieldGap - kFieldLeft, kFieldHeight);
    for (ToolView* b : buttons) {
        if (!b->IsBuiltIn())
            continue;
        b->move(x, 0);
        x += kButtonWidth;
    }
}

// Defined here, where BBitmap is a complete type: the header only declares it, and the unique_ptr
// members must delete it.
ToolBarView::~ToolBarView() = default;

// Takes ownership of the three bitmaps. The background keeps its old look until computeBitmap runs
// again.
void ToolBarView::SetTiles(BBitmap* first, BBitmap* joint, BBitmap* second)
{
    tiles[0].reset(first);
    tiles[1].reset(joint);
    tiles[2].reset(second);
}

std::vector<int> ToolBarView::computeBitmap(int w, int h)
{
    std::vector<int> drawn;
    // At least 1 x 1, because a QImage of zero size is null and could not be painted on.
    background = QImage(w > 0 ? w : 1, h > 0 ? h : 1, QImage::Format_ARGB32_Premultiplied);
    background.fill(QColor(ui::kPanelGray, ui::kPanelGray, ui::kPanelGray));
    // The composed width as the rectangle 0, 0, w, h measures it.
    int width = w;
    // The first tile fills all but the last 200 pixels, or the first 200 when the bar is 400 wide
    // or less. For width 600 and an advance of 150, it is drawn at 0, 150 and 300, and the joint
    // lands at 450, past the limit of 400.
    int limit = width > 400 ? width - 200 : 200;
    // Unless all three tiles have a picture, the background stays plain panel gray and the
    // returned list is empty.
    if (tiles[0] && tiles[1] && tiles[2] && tiles[0]->Image() && tiles[1]->Image() && tiles[2]->Image()) {
        // Each tile advances by its bounds width, so neighbours overlap by
        // one pixel.
        int w1 = int(tiles[0]->Bounds().Width());
        int wj = int(tiles[1]->Bounds().Width());
        int w2 = int(tiles[2]->Bounds().Width());
        QPainter p(&background);
        int x = 0;
        // A one-pixel picture has a bounds width of 0: x would never advance, so the loop is
        // skipped. The second tile's loop has the same guard.
        while (x < limit && w1 > 0) {
            p.drawImage(x, 0, *tiles[0]->Image());
            drawn.push_back(x);
            x += w1;
        }
        p.drawImage(x, 0, *tiles[1]->Image());
        drawn.push_back(x);
        x += wj;
        while (x < width && w2 > 0) {
            p.drawImage(x, 0, *tiles[2]->Image());
            drawn.push_back(x);
            x += w2;
        }
    }
    update();
    return drawn;
}

void ToolBarView::resizeEvent(QResizeEvent*)
{
    LayOut(width());
    computeBitmap(width(), height());
    for (ToolView* b : buttons)
        b->update();
}

void ToolBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!background.isNull())
        p.drawImage(0, 0, background);
    else
        p.fillRect(rect(), palette().color(QPalette::Window));
    if (!documentIcon.isNull())
        p.drawImage(3, 5, documentIcon);
}

void ToolBarView::SetDocumentIcon(const BBitmap* icon)
{
    // Dropped first, so a null icon or one without an image leaves the slot empty.
    documentIcon = QImage();
    if (icon && icon->Image()) {
        const QImage& image = *icon->Image();
        // Page icons come in any size; the slot left of the field is 16 x 16.
        if (image.width() > kIconSide || image.height() > kIconSide)
            documentIcon = image.scaled(kIconSide, kIconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        else
            documentIcon = image.copy();
    }
    update();
}

void ToolBarView::SetEnabled(uint32 code, bool enabled)
{
    if (ToolView* b = Button(code))
        b->SetEnabled(enabled);
}

ToolView* ToolBarView::Button(uint32 code) const
{
    // Replicants are appended after the built-in buttons, so one carrying the same code does not
    // hide the built-in button here.
    for (ToolView* b : buttons)
        if (b->Message() && b->Message()->what == code)
            return b;
    return nullptr;
}

ToolView* ToolBarView::AddReplicant(const BMessage* archive, int x, int y)
{
    ToolView* view = ToolView::Instantiate(archive, this);
    if (!view)
        return nullptr;
    view->move(x, y);
    // A child added to a parent that is already visible stays hidden until it is shown.
    view->show();
    buttons.push_back(view);
    return view;
}

void ToolBarView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(ToolView::kDragType))
        event->acceptProposedAction();
}

void ToolBarView::dropEvent(QDropEvent* event)
{
    QByteArray bytes = event->mimeData()->data(ToolView::kDragType);
    BMessage archive;
    // The bytes come from a drag and may be missing or malformed; nothing is added unless they
    // unflatten into a message.
    if (bytes.isEmpty() || archive.Unflatten(bytes.constData(), bytes.size()) != B_OK) {
        DiagErr("ToolBarView: dropped data is not a button\n");
        return;
    }
    QPoint at = event->position().toPoint();
    // Half a button's width is taken off, so the button is centred on the pointer; y is 0, in line
    // with the others. The drop is accepted only if a button was restored.
    if (AddReplicant(&archive, at.x() - 16, 0))
        event->acceptProposedAction();
}
