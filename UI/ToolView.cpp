/*
 * Paints a picture button, posts its command when pressed, and turns it into an archive and back.
 * A drag flattens the result of Archive into mime data; the toolbar that receives it unflattens
 * the message and calls Instantiate, which checks the class and runs the archive constructor. The
 * enabled and pressed flags select the picture in Shown, and paintEvent draws that over the
 * background. The pictures and the message belong to the button, while the pointer for the
 * disabled state only refers to one of them.
 */
#include "UI/ToolView.h"

#include "Platform/Core/Looper.h"
#include "Platform/Graphics/Bitmap.h"
#include "UI/Alert.h"
#include "UI/ToolBarView.h"

#include <QDrag>
#include <QImage>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include <cstring>
#include <vector>

ToolView::ToolView(const QRect& frame, const char* name, BMessage* m, BBitmap* l, BBitmap* h, BBitmap* d,
    QWidget* parent)
    : QWidget(parent), low(l), high(h), disabledOwned(d), message(m)
{
    setObjectName(QString::fromUtf8(name ? name : ""));
    setGeometry(frame);
    // Borrows whichever picture applies. Ownership stays with disabledOwned or low, so the shared
    // low picture is deleted once.
    disabled = disabledOwned ? disabledOwned.get() : low.get();
}

// A missing picture or message raises an alert but does not stop the restoring; the button is then
// built without that part.
ToolView::ToolView(const BMessage* archive, QWidget* parent) : QWidget(parent)
{
    const char* name = nullptr;
    if (archive->FindString("_name", &name) == B_OK && name)
        setObjectName(QString::fromUtf8(name));
    BRect frame;
    // BRect's width is right minus left, one less than the pixels covered: edges 0 and 31 give 31,
    // and adding 1 restores a 32 pixel button.
    if (archive->FindRect("_frame", &frame) == B_OK)
        setGeometry(int(frame.left), int(frame.top), int(frame.Width()) + 1, int(frame.Height()) + 1);
    BMessage picture;
    if (archive->FindMessage("bitmapLow", &picture) == B_OK)
        low.reset(BBitmap::Instantiate(&picture));
    else
        ShowAlert("Restauration du bitmapLow impossible!");
    if (archive->FindMessage("bitmapHigh", &picture) == B_OK)
        high.reset(BBitmap::Instantiate(&picture));
    else
        ShowAlert("Restauration du bitmapHigh impossible!");
    // Archives carry no disabled picture, so a restored button uses its low one, which paintEvent
    // fades.
    disabled = low.get();
    bool e = true;
    if (archive->FindBool("enabled", &e) == B_OK)
        enabled = e;
    // The presence of the field counts, not its value. Archive writes it as false, and that alone
    // marks the button as a replicant.
    builtIn = !archive->HasBool("original");
    BMessage command;
    if (archive->FindMessage("my_message", &command) == B_OK) {
        message = std::make_unique<BMessage>(command);
    } else {
        ShowAlert("Restauration du message impossible!");
        message = std::make_unique<BMessage>();
    }
}

ToolView::~ToolView() = default;

ToolView* ToolView::Instantiate(const BMessage* archive, QWidget* parent)
{
    const char* cls = nullptr;
    if (!archive || archive->FindString("class", &cls) != B_OK || !cls || std::strcmp(cls, "ToolView") != 0)
        return nullptr;
    return new ToolView(archive, parent);
}

status_t ToolView::Archive(BMessage* into, bool deep) const
{
    into->AddString("_name", objectName().toUtf8().constData());
    QRect g = geometry();
    into->AddRect("_frame", BRect(g.left(), g.top(), g.right(), g.bottom()));
    if (low) {
        BMessage picture;
        low->Archive(&picture, deep);
        into->AddMessage("bitmapLow", &picture);
    }
    if (high) {
        BMessage picture;
        high->Archive(&picture, deep);
        into->AddMessage("bitmapHigh", &picture);
    }
    into->AddString("add_on", "application/x-vnd.Velnor");
    into->AddString("class", "ToolView");
    into->AddRect("bounds", BRect(0, 0, width() - 1, height() - 1));
    // Written as true whatever the current state, so a replicant starts enabled even when dragged
    // from a disabled button.
    into->AddBool("enabled", true);
    into->AddBool("original", false);
    if (message)
        into->AddMessage("my_message", message.get());
    std::printf("Contenu du message archive\n");
    if (message)
        message->PrintToStream();
    std::fflush(stdout);
    return B_OK;
}

void ToolView::SetEnabled(bool e)
{
    // Setting the same state again neither repaints nor counts as an invalidation.
    if (e == enabled)
        return;
    enabled = e;
    invalidations++;
    update();
}

const BBitmap* ToolView::Shown() const
{
    if (!low || !high)
        return nullptr;
    // Disabled is tested before pressed, so a press on a disabled button does not change its
    // picture.
    if (!enabled)
        return disabled;
    return pressed ? low.get() : high.get();
}

void ToolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    auto* bar = qobject_cast<ToolBarView*>(parentWidget());
    // The button's geometry in the toolbar is the source rectangle, so a button at x 120 copies
    // the background from x 120 on and the tiles run through without a seam. Replicants get the
    // plain panel colour.
    if (builtIn && bar && bar->Background())
        p.drawImage(rect(), *bar->Background(), geometry());
    else if (parentWidget())
        p.fillRect(rect(), parentWidget()->palette().color(QPalette::Window));
    if (const BBitmap* b = Shown(); b && b->Image()) {
        // A button without a picture of its own for the disabled state
        // shows its low picture faded, so it does not look pressed.
        if (!enabled && !disabledOwned)
            p.setOpacity(0.4);
        p.drawImage(0, 0, *b->Image());
        // Restores full opacity so that the handle below is not faded too.
        p.setOpacity(1.0);
    }
    // The dragger handle.
    const int x0 = kDraggerLeft;
    const int y0 = height() - 7;
    p.setPen(QColor(96, 96, 96));
    // Draws three parallel diagonals that shorten towards the corner: from x0, from x0 + 3, and a
    // single point at x0 + 6.
    for (int i = 0; i < 7; i += 3)
        p.drawLine(x0 + i, y0 + 6, x0 + 6, y0 + i);
}

void ToolView::mousePressEvent(QMouseEvent* event)
{
    QPoint at = event->position().toPoint();
    // The handle is tested first and returns early, so starting a drag neither posts the command
    // nor leaves the button pressed.
    if (event->button() == Qt::LeftButton && at.x() >= kDraggerLeft && at.y() >= height() - 7) {
        StartDrag();
        return;
    }
    if (!message) {
        ShowAlert("Message Null!");
    } else if (enabled) {
        // The window receives commands only if it is also a BLooper; the cast gives null for any
        // other window, which leads to the alert.
        auto* target = dynamic_cast<BLooper*>(window());
        if (!target || target->PostMessage(message.get()) != B_OK)
            ShowAlert("Could not send message to application");
    }
    pressed = true;
    repaint();
}

void ToolView::mouseReleaseEvent(QMouseEvent*)
{
    pressed = false;
    repaint();
}

void ToolView::enterEvent(QEnterEvent*)
{
    if (pressed) {
        pressed = false;
        repaint();
    }
}

// The command went out on the press, so leaving only takes back the pressed look and cancels
// nothing.
void ToolView::leaveEvent(QEvent*)
{
    if (pressed) {
        pressed = false;
        repaint();
    }
}

void ToolView::StartDrag()
{
    BMessage archive;
    Archive(&archive, true);
    // The size is asked for first because Flatten writes into a buffer the caller provides.
    ssize_t size = archive.FlattenedSize();
    if (size <= 0)
        return;
    std::vector<char> bytes(static_cast<size_t>(size));
    if (archive.Flatten(bytes.data(), size) != B_OK)
        return;
    auto* data = new QMimeData;
    // QByteArray copies the bytes here, so the drag does not depend on the local vector.
    data->setData(kDragType, QByteArray(bytes.data(), int(size)));
    auto* drag = new QDrag(this);
    // The drag takes ownership of the mime data.
    drag->setMimeData(data);
    drag->setPixmap(grab());
    // Runs until the drop or cancel. As a copy action it leaves this button in place.
    drag->exec(Qt::CopyAction);
}
