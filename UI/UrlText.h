#pragma once

// UrlText: the location field ("textview"). Enter posts 'EURL' to its
// window; Tab completes with the first matching choice; the pop-up of
// matching choices follows every change of the text, the arrows move its
// selection and Enter loads the selected choice; Escape hides it. Escape
// without the pop-up posts kLocationEscape (the window stops the load and
// puts the shown page's location back).
//
// Thread: the GUI thread.

#include <QLineEdit>

class DropDownListWindow;
class UrlListView;

class UrlText : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kTextBuffer = 1024;

    explicit UrlText(QWidget* parent = nullptr);
    ~UrlText() override;

    // Creates the pop-up for the browser window the field is in (not owned
    // by the field's parent: a top-level window, deleted with the field).
    void AttachPopup(QWidget* window);
    DropDownListWindow* Popup() const { return popup; }
    UrlListView* List() const { return list; }
    bool PopupVisible() const;

    // Copies the text (at most 1023 bytes) and recomputes the choices; shows
    // the pop-up when there are some and the field is shown (or forceShow).
    void DisplayMatch(bool forceShow = false);
    // A choice taken from the list: becomes the text and is loaded.
    void TakeChoice(const char* choice);
    const char* Buffer() const { return buffer; }
    void HidePopup();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void Enter();
    void Complete();

    char buffer[kTextBuffer] = {};
    DropDownListWindow* popup = nullptr;   // owned; a top-level window
    UrlListView* list = nullptr;           // owned by popup
};
