#pragma once

// ToolView: one picture button of the toolbar. Shows its high picture, the
// low one while pressed and the disabled one while disabled; a press posts
// a copy of its message to the window it is in. Its dragger handle (the
// 7 x 7 corner at 25,25) drags an archive of the button, which any toolbar
// restores as a replicant.
//
// Archive fields, after the view's own ("_name", "_frame"): "bitmapLow",
// "bitmapHigh" (archived pictures), "add_on" "application/x-vnd.Velnor",
// "class" "ToolView", "bounds", "enabled", "original" false, "my_message".
//
// Thread: the GUI thread.

#include "Platform/Core/Message.h"

#include <QWidget>

#include <memory>

class BBitmap;

class ToolView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kDragType = "application/x-vnd.Velnor-replicant";
    static constexpr int kDraggerLeft = 25;

    // Takes message and the pictures; disabled may be null (the low picture
    // is then shown).
    ToolView(const QRect& frame, const char* name, BMessage* message, BBitmap* low, BBitmap* high,
        BBitmap* disabled, QWidget* parent = nullptr);
    // Restores a button from its archive (a replicant).
    explicit ToolView(const BMessage* archive, QWidget* parent = nullptr);
    ~ToolView() override;

    // Null unless the archive names the class "ToolView".
    static ToolView* Instantiate(const BMessage* archive, QWidget* parent = nullptr);
    status_t Archive(BMessage* into, bool deep = true) const;

    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled; }
    bool IsPressed() const { return pressed; }
    bool IsBuiltIn() const { return builtIn; }
    const BMessage* Message() const { return message.get(); }
    const BBitmap* Low() const { return low.get(); }
    const BBitmap* High() const { return high.get(); }
    // The picture Draw shows now (null when both are not there).
    const BBitmap* Shown() const;
    int Invalidations() const { return invalidations; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void StartDrag();

    bool enabled = true;
    std::unique_ptr<BBitmap> low;
    std::unique_ptr<BBitmap> high;
    std::unique_ptr<BBitmap> disabledOwned;
    BBitmap* disabled = nullptr;   // disabledOwned or low
    std::unique_ptr<BMessage> message;
    bool pressed = false;
    bool builtIn = true;
    int invalidations = 0;
};
