#pragma once

// ToolBarView: the strip under the menu bar ("ToolBar") with the six picture
// buttons (Back, Next, Stop, Reload, Home, Save), the location field and
// the page icon at 3,5. The buttons keep to the right end and the field
// takes the width they leave, down to kMinFieldWidth. Its background is
// composed from three tiles into one image whenever the toolbar changes
// size (computeBitmap). It is also the
// shelf for replicants: a button dragged from any toolbar and dropped here
// is restored from its archive at the drop point.
//
// Pictures come from the Icons folder beside the executable.
//
// Thread: the GUI thread.

#include "Platform/Core/SupportDefs.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

class BBitmap;
class BLooper;
class ToolView;

class ToolBarView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 33;
    static constexpr int kIconSide = 16;
    static constexpr int kButtonWidth = 32;
    static constexpr int kFieldLeft = 30;
    static constexpr int kFieldTop = 5;
    static constexpr int kFieldHeight = 22;
    static constexpr int kMinFieldWidth = 80;
    static constexpr int kFieldGap = 10;      // between the field and the first button
    static constexpr int kRightMargin = 4;
    static constexpr int kButtonCount = 6;
    // The narrowest toolbar that shows the field and every button.
    static constexpr int kMinWidth = kFieldLeft + kMinFieldWidth + kFieldGap + kButtonCount * kButtonWidth + kRightMargin;

    // looper is not kept: buttons post to the window they are in.
    ToolBarView(BLooper* looper, QWidget* parent = nullptr);
    ~ToolBarView() override;

    // The composed background for the rectangle 0, 0, width, height (the
    // tiles repeat to limit, then the joint, then the second tile). Returns
    // the x of every tile drawn, in order (for tests and traces).
    std::vector<int> computeBitmap(int width, int height);
    const QImage* Background() const { return background.isNull() ? nullptr : &background; }

    // The location field, a child the toolbar places from now on.
    void SetLocationField(QWidget* field);
    // Places the built-in buttons at the right end of width and the field
    // between x 30 and the gap before them (replicants stay where dropped).
    void LayOut(int width);

    // Shows a copy of the page icon (fitted into 16 x 16), so the page may
    // drop its picture at any time; null removes it.
    void SetDocumentIcon(const BBitmap* icon);
    const QImage* DocumentIcon() const { return documentIcon.isNull() ? nullptr : &documentIcon; }
    void SetEnabled(uint32 code, bool enabled);
    // The first button carrying code, or null.
    ToolView* Button(uint32 code) const;
    const std::vector<ToolView*>& Buttons() const { return buttons; }
    // Restores a button from its archive at x, y as a replicant; null when
    // the archive is not a button's.
    ToolView* AddReplicant(const class BMessage* archive, int x, int y);

    // Tile widths as the composition reads them (bounds width, one less
    // than the picture's width); test hook to compose without files.
    void SetTiles(BBitmap* first, BBitmap* joint, BBitmap* second);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    std::vector<ToolView*> buttons;   // children, creation order
    QWidget* locationField = nullptr;  // a child
    std::unique_ptr<BBitmap> tiles[3];
    QImage documentIcon;
    QImage background;
};
