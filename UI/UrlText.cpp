/*
 * Turns typing in the location field into a list of matching choices and a request to load. An
 * edit runs DisplayMatch, which has the list recompute its rows and shows or hides the pop-up;
 * keys then move the list's selection or take a row. Enter posts a code to the window, which reads
 * the text back from the field. Until AttachPopup has run there is no list, and the text can still
 * be entered.
 */
#include "UI/UrlText.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/Looper.h"
#include "UI/DropDownListWindow.h"
#include "UI/UiCodes.h"
#include "UI/UrlListView.h"

#include <QKeyEvent>

#include <cstring>

UrlText::UrlText(QWidget* parent) : QLineEdit(parent)
{
    setObjectName("textview");
    // textEdited comes from a person's edits and not from setText, so a location the window puts
    // in the field opens no pop-up.
    connect(this, &QLineEdit::textEdited, this, [this] { DisplayMatch(); });
}

UrlText::~UrlText()
{
    KnownOutput(KnownStream::kOut, "XXX ~UrlText() locking\n");
    if (popup) {
        KnownOutput(KnownStream::kOut, "XXX ~UrlText() quitting\n");
        delete popup;
        popup = nullptr;
    }
}

void UrlText::AttachPopup(QWidget* window)
{
    if (popup)
        return;
    if (!window)
        KnownOutput(KnownStream::kOut, "XXX could not open popup window\n");
    popup = new DropDownListWindow(window);
    list = popup->List();
    list->SetTarget(this);
}

bool UrlText::PopupVisible() const { return popup && popup->isVisible(); }

void UrlText::HidePopup()
{
    if (popup)
        popup->hide();
}

void UrlText::DisplayMatch(bool forceShow)
{
    QByteArray t = text().toUtf8();
    size_t n = std::min(size_t(t.size()), size_t(kTextBuffer - 1));
    std::memcpy(buffer, t.constData(), n);
    buffer[n] = '\0';
    KnownOutput(KnownStream::kOut, "value = %s\n", buffer);
    if (!list)
        return;
    int count = list->Match(buffer);
    if (count > 0 && (isVisible() || forceShow))
        popup->ShowUnder(this, count);
    else
        HidePopup();
}

void UrlText::TakeChoice(const char* choice)
{
    if (!choice)
        return;
    setText(QString::fromUtf8(choice));
    Enter();
}

void UrlText::Enter()
{
    HidePopup();
    if (list)
        list->ClearSelection();
    selectAll();
    KnownOutput(KnownStream::kOut, "Action !!!\n");
    if (auto* looper = dynamic_cast<BLooper*>(window()))
        looper->PostMessage(ui::kEnterUrl);
}

void UrlText::Complete()
{
    const char* first = list ? list->FirstChoice() : nullptr;
    if (!first || !first[0])
        return;
    setText(QString::fromUtf8(first));
    setCursorPosition(int(text().size()));
    deselect();
}

bool UrlText::event(QEvent* e)
{
    // Escape hides a shown pop-up before a window shortcut takes the key.
    if (e->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape
        && PopupVisible()) {
        // Accepting the override makes Qt deliver Escape as an ordinary key press, so
        // keyPressEvent handles it and the window's full-screen shortcut does not.
        e->accept();
        return true;
    }
    // Tab would move the focus before keyPressEvent sees it.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Tab) {
        Complete();
        return true;
    }
    return QLineEdit::event(e);
}

void UrlText::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The selected row is read before Enter, which clears the selection.
        if (PopupVisible() && list->Selection() >= 0)
            setText(QString::fromUtf8(list->Choice(list->Selection())));
        Enter();
        return;
    case Qt::Key_Escape: {
        // The first Escape closes the pop-up; one without it stops the
        // load and puts the page's location back.
        bool popup = PopupVisible();
        HidePopup();
        if (list)
            list->ClearSelection();
        if (!popup)
            if (auto* looper = dynamic_cast<BLooper*>(window()))
                looper->PostMessage(ui::kLocationEscape);
        return;
    }
    case Qt::Key_Down:
        KnownOutput(KnownStream::kOut, "got down key\n");
        // A hidden pop-up is filled for the present text first; with the selection at -1 the move
        // below then lands on row 0.
        if (!PopupVisible())
            DisplayMatch(true);
        if (list)
            list->MoveSelection(1);
        return;
    case Qt::Key_Up:
        if (list && PopupVisible())
            list->MoveSelection(-1);
        return;
    default:
        QLineEdit::keyPressEvent(e);
    }
}

void UrlText::focusOutEvent(QFocusEvent* e)
{
    HidePopup();
    QLineEdit::focusOutEvent(e);
}
