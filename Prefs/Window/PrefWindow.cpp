/*
 * Routes what the dialog's controls report into a private Pref and lets that copy replace
 * Pref::Default only when prefs::kOk arrives. The two buttons, accept() and reject() build a
 * message and call MessageReceived directly. It handles codes with side effects itself and offers
 * the rest to ApplyText, ApplyFlag, ApplyFont and ApplyChoice in turn. These find the code in the
 * tables below, whose rows mostly name the Pref setter to call, so a plain new setting usually
 * needs only a row. Finish sets the finished flag, after which further messages are ignored.
 */
#include "Prefs/Window/PrefWindow.h"

#include "Platform/Core/Diag.h"
#include "Platform/Core/Looper.h"
#include "Prefs/Model/Pref.h"
#include "Prefs/Window/CacheView.h"
#include "Prefs/Window/ConnectionsView.h"
#include "Prefs/Window/DefaultBrowser.h"
#include "Prefs/Window/DisplayView.h"
#include "Prefs/Window/GeneralView.h"
#include "Prefs/Window/NumberField.h"
#include "Prefs/Window/PrefCodes.h"
#include "Prefs/Window/SecurityView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstring>

// QRect's two-point constructor counts both corners as inside, so size() is 401 by 301 (500 - 100
// + 1 and 400 - 100 + 1).
const QRect PrefWindow::kFrame(QPoint(100, 100), QPoint(500, 400));

namespace {

// ApplyText passes the field's text as UTF-8 to the setter. kSearchPage has a row although
// MessageReceived has its own case for it, because that case calls ApplyText too.
const struct {
    uint32 code;
    void (Pref::*set)(const char*);
} kTextSetters[] = {
    {prefs::kHomePage, &Pref::SetHomePage},
    {prefs::kSearchPage, &Pref::SetSearchPage},
    {prefs::kDownloadDirectory, &Pref::SetDownloadDirectory},
    {prefs::kHttpProxyName, &Pref::SetHttpProxyName},
    {prefs::kFtpProxyName, &Pref::SetFtpProxyName},
    {prefs::kCacheLocation, &Pref::SetCacheLocation},
};

// These codes are tried after the text rows, and the source must be a NumberField whose Value()
// accepts what was typed.
const struct {
    uint32 code;
    void (Pref::*set)(int);
} kNumberSetters[] = {
    {prefs::kDaysInGo, &Pref::SetDaysInGo},
    {prefs::kHttpProxyPort, &Pref::SetHttpProxyPort},
    {prefs::kFtpProxyPort, &Pref::SetFtpProxyPort},
    {prefs::kMaxConnections, &Pref::SetMaxConnections},
    {prefs::kCacheSize, &Pref::SetCacheSize},
};

const struct {
    uint32 code;
    void (Pref::*set)(bool);
} kFlagSetters[] = {
    {prefs::kLaunchDownloaded, &Pref::SetLaunchDownloaded},
    {prefs::kShowImages, &Pref::SetShowImages},
    {prefs::kShowBgImages, &Pref::SetShowBgImages},
    {prefs::kShowAnimations, &Pref::SetShowAnimations},
    {prefs::kUnderlineLinks, &Pref::SetUnderlineLinks},
    {prefs::kHaikuErrors, &Pref::SetHaikuErrors},
    {prefs::kUseFonts, &Pref::SetUseFonts},
    {prefs::kUseBgColors, &Pref::SetUseBgColors},
    {prefs::kUseFgColors, &Pref::SetUseFgColors},
    {prefs::kPlaySounds, &Pref::SetPlaySounds},
    {prefs::kFlickerFree, &Pref::SetFlickerFree},
    {prefs::kUseStyleSheets, &Pref::SetUseStyleSheets},
    {prefs::kWarnEnterSecureSite, &Pref::SetWarnEnterSecureSite},
    {prefs::kWarnLeaveSecureSite, &Pref::SetWarnLeaveSecureSite},
};

// Fonts are kept per encoding, so these setters take one as first argument. It is not read from
// the message: ApplyFont asks the Display tab for it.
const struct {
    uint32 code;
    void (Pref::*set)(display_encoding, const char*);
} kFamilySetters[] = {
    {prefs::kFontFamily, &Pref::SetFontFamily},
    {prefs::kFixedFontFamily, &Pref::SetFixedFontFamily},
};

const struct {
    uint32 code;
    void (Pref::*set)(display_encoding, int);
} kSizeSetters[] = {
    {prefs::kFontSize, &Pref::SetFontSize},
    {prefs::kFontMinSize, &Pref::SetFontMinSize},
    {prefs::kFixedFontSize, &Pref::SetFixedFontSize},
    {prefs::kFixedFontMinSize, &Pref::SetFixedFontMinSize},
};

// The General tab's items carry their value in their code.
const struct {
    uint32 code;
    // The two columns use similar names for different things: prefs::kCloneWindow is a message
    // code, plain kCloneWindow the value stored in the Pref.
    new_window_action action;
} kNewWindowItems[] = {
    {prefs::kCloneWindow, kCloneWindow},
    {prefs::kOpenHomePage, kHomePage},
    {prefs::kOpenBlankPage, kBlankPage},
};

const struct {
    uint32 code;
    cookie_action action;
} kCookieItems[] = {
    {prefs::kCookieAccept, kCookieAccept},
    {prefs::kCookieReject, kCookieReject},
    {prefs::kCookieAsk, kCookieAsk},
};

// Tells every window of the application (each one that is a looper) that
// the preferences may have changed.
void PostFontsChanged()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* looper = dynamic_cast<BLooper*>(w))
            looper->PostMessage(prefs::kFontsChanged);
}

}   // namespace

// The copy is made in the initializer list because the tabs built in the body are constructed from
// *copy.
PrefWindow::PrefWindow(std::function<void()> clear)
    : QDialog(nullptr), copy(std::make_unique<Pref>(Pref::Default)), clearCache(std::move(clear))
{
    setWindowTitle("Preferences");
    auto* column = new QVBoxLayout(this);

    tabs = new QTabWidget(this);
    tabs->setObjectName("tab_view");
    general = new GeneralView(*copy, this);
    display = new DisplayView(*copy, this);
    connections = new ConnectionsView(*copy, this);
    cache = new CacheView(*copy, this);
    security = new SecurityView(*copy, this);
    tabs->addTab(general, "General");
    tabs->addTab(display, "Display");
    tabs->addTab(connections, "Connections");
    tabs->addTab(cache, "Cache");
    tabs->addTab(security, "Security");
    column->addWidget(tabs, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancel_button");
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("ok_button");
    ok->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] {
        BMessage m(prefs::kCancel);
        MessageReceived(&m);
    });
    connect(ok, &QPushButton::clicked, this, [this] {
        BMessage m(prefs::kOk);
        MessageReceived(&m);
    });

    defaultBrowser = new DefaultBrowser(this);
    // Undoes the disabling done for kMakeDefaultBrowser, so the button can be pressed again once
    // an answer is in.
    connect(defaultBrowser, &DefaultBrowser::Answered, this, [this](const QString& text) {
        general->ShowDefaultBrowserAnswer(text);
        if (auto* button = findChild<QPushButton*>("default_browser"))
            button->setEnabled(true);
    });

    resize(kFrame.size());
    move(kFrame.topLeft());
}

void PrefWindow::SetDesktopEntryInstaller(std::function<bool(std::string* why)> install)
{
    defaultBrowser->SetEntryInstaller(std::move(install));
}

PrefWindow::~PrefWindow() = default;

// An encoding outside 0 to kDisplayEncodings - 1 is ignored, and the tab keeps what it shows.
void PrefWindow::ShowDisplayEncoding(display_encoding e)
{
    if (e >= 0 && e < kDisplayEncodings)
        display->ChooseEncoding(*copy, e);
}

// Does not call QDialog::accept(): going through kOk makes sure the copy is assigned and saved
// before Finish closes the dialog.
void PrefWindow::accept()
{
    BMessage m(prefs::kOk);
    MessageReceived(&m);
}

void PrefWindow::reject()
{
    BMessage m(prefs::kCancel);
    MessageReceived(&m);
}

// On OK, the caller has assigned Pref::Default before this runs, so windows that react to the
// posted message find the new values.
void PrefWindow::Finish(int result)
{
    if (finished)
        return;
    // Set before the steps below, so that anything they trigger which comes back here or to
    // MessageReceived returns at once.
    finished = true;
    PostFontsChanged();
    QDialog::done(result);
    // Deletion waits for the event loop because this usually runs inside the clicked signal of a
    // child button, which must outlive its own handler.
    deleteLater();
}

void PrefWindow::CommitEditedFields()
{
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        // Skips fields nobody edited, text the field's validator rejects, and line edits that
        // carry no message code.
        if (!field->isModified() || !field->hasAcceptableInput() || prefcontrols::CodeOf(field) == 0)
            continue;
        // Handled by a direct call, not posted, so the copy holds the text before the kOk case
        // assigns it to Pref::Default.
        BMessage m = prefcontrols::MessageOf(field);
        MessageReceived(&m);
        field->setModified(false);
    }
}

QWidget* PrefWindow::Source(BMessage* message) const
{
    void* p = nullptr;
    if (message->FindPointer("source", &p) != B_OK || !p)
        return nullptr;
    // Compared as an address only: a pointer that is not one of ours is
    // never followed.
    for (QWidget* w : findChildren<QWidget*>())
        if (w == p)
            return w;
    // With a null source the casts in ApplyText and ApplyFlag give null, so the code still counts
    // as handled but no setter runs.
    return nullptr;
}

void PrefWindow::MessageReceived(BMessage* message)
{
    if (finished)
        return;
    const uint32 code = message->what;
    switch (code) {
    case prefs::kOk:
        // Must come first: an edit committed after the assignment would reach neither
        // Pref::Default nor the saved file.
        CommitEditedFields();
        Pref::Default = *copy;
        Pref::Default.Save();
        Finish(QDialog::Accepted);
        return;
    case prefs::kCancel:
        Finish(QDialog::Rejected);
        return;
    case prefs::kClearNow:
        // Calling an empty std::function throws, and the opener may have given none.
        if (clearCache)
            clearCache();
        return;
    case prefs::kMakeDefaultBrowser:
        // At once, as "Clear now": the desktop's setting is no preference.
        if (!defaultBrowser->Busy()) {
            // The button and the text change before Make(), so an answer that arrived during that
            // call would not be overwritten by "Asking the desktop...".
            if (auto* button = findChild<QPushButton*>("default_browser"))
                button->setEnabled(false);
            general->ShowDefaultBrowserAnswer("Asking the desktop...");
            defaultBrowser->Make();
        }
        return;
    case prefs::kSearchChoice: {
        int32 index;
        if (message->FindInt32("value", &index) == B_OK)
            copy->SetSearchPage(general->ChooseSearch(index).toUtf8().constData());
        return;
    }
    case prefs::kSearchPage:
        // The typed text is stored first, so MarkSearch compares against what the copy now holds.
        if (ApplyText(code, Source(message)))
            general->MarkSearch(QString::fromUtf8(copy->SearchPage()));
        return;
    case prefs::kForEncoding: {
        int32 e;
        // The range is checked before the cast, so ShowEncoding only gets a valid
        // display_encoding.
        if (message->FindInt32("encoding", &e) == B_OK && e >= 0 && e < kDisplayEncodings)
            display->ShowEncoding(*copy, display_encoding(e));
        return;
    }
    case prefs::kEnableProxies:
        // Not a row in kFlagSetters because the box also enables or disables the proxy fields.
        if (auto* box = qobject_cast<QCheckBox*>(Source(message))) {
            connections->SetProxyFieldsEnabled(box->isChecked());
            copy->SetEnableProxies(box->isChecked());
        }
        return;
    default:
        break;
    }
    // Each helper returns true when the code is its own, even if the value was refused, which
    // stops the search. A code that none of them knows is dropped.
    if (!ApplyText(code, Source(message)) && !ApplyFlag(code, Source(message)) && !ApplyFont(code, message))
        ApplyChoice(code, message);
}

// True means the code was recognised, not that a value was stored.
bool PrefWindow::ApplyText(uint32 code, QWidget* source)
{
    for (const auto& s : kTextSetters) {
        if (s.code != code)
            continue;
        if (auto* field = qobject_cast<QLineEdit*>(source))
            (copy.get()->*s.set)(field->text().toUtf8().constData());
        return true;
    }
    for (const auto& s : kNumberSetters) {
        if (s.code != code)
            continue;
        // A number that Value() refuses leaves the copy as it was, and the accepted range goes to
        // the diagnostics.
        auto* field = qobject_cast<NumberField*>(source);
        int v;
        if (field && field->Value(&v))
            (copy.get()->*s.set)(v);
        else if (field)
            DiagErr("PrefWindow: %s takes a number from %d to %d\n", field->objectName().toUtf8().constData(),
                field->Lowest(), field->Highest());
        return true;
    }
    return false;
}

bool PrefWindow::ApplyFlag(uint32 code, QWidget* source)
{
    for (const auto& s : kFlagSetters) {
        if (s.code != code)
            continue;
        // The state is read from the box itself, so the message needs only its code and source.
        if (auto* box = qobject_cast<QCheckBox*>(source))
            (copy.get()->*s.set)(box->isChecked());
        return true;
    }
    return false;
}

bool PrefWindow::ApplyFont(uint32 code, BMessage* message)
{
    display_encoding e;
    for (const auto& s : kFamilySetters) {
        if (s.code != code)
            continue;
        const char* family = nullptr;
        // Encoding() is asked last, and e is used only when it succeeded; otherwise no font
        // changes.
        if (message->FindString("family", &family) == B_OK && family && display->Encoding(&e))
            (copy.get()->*s.set)(e, family);
        return true;
    }
    for (const auto& s : kSizeSetters) {
        if (s.code != code)
            continue;
        int8 size;
        // An int8 above zero limits sizes to 1 through 127.
        if (message->FindInt8("size", &size) == B_OK && size > 0 && display->Encoding(&e))
            (copy.get()->*s.set)(e, size);
        return true;
    }
    return false;
}

bool PrefWindow::ApplyChoice(uint32 code, BMessage* message)
{
    for (const auto& item : kNewWindowItems)
        if (item.code == code) {
            copy->SetNewWindowAction(item.action);
            return true;
        }
    for (const auto& item : kCookieItems)
        if (item.code == code) {
            copy->SetCookieAction(item.action);
            return true;
        }
    int32 v;
    if (code == prefs::kRefreshCache) {
        // The check relies on kRefreshEveryTime being the lowest and kRefreshNever the highest
        // value of refresh_cache; a new value outside them would be refused.
        if (message->FindInt32("value", &v) == B_OK && v >= kRefreshEveryTime && v <= kRefreshNever)
            copy->SetRefreshCache(refresh_cache(v));
        return true;
    }
    if (code == prefs::kUnsecureFormWarning) {
        // The same kind of bounds check, from kFormWarnNever to kFormWarnAlways, ahead of the
        // cast.
        if (message->FindInt32("value", &v) == B_OK && v >= kFormWarnNever && v <= kFormWarnAlways)
            copy->SetUnsecureFormWarning(unsecure_form_warning(v));
        return true;
    }
    return false;
}

// Finds the control by object name and acts by its widget type. A disabled control is refused,
// since a person could not use it either.
bool PrefWindow::SetControl(const char* name, const char* value, std::string* why)
{
    // Always returns false, so each refusal is a single return statement; why may be null.
    auto fail = [why](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    if (finished)
        return fail("the preferences window is closed");
    const QString text = QString::fromUtf8(value ? value : "");
    QWidget* control = findChild<QWidget*>(QString::fromUtf8(name ? name : ""));
    if (control && !control->isEnabled())
        return fail(std::string(name) + " is disabled");
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        // Typed as a person would: the field's own rules decide what it takes.
        field->selectAll();
        field->insert(text);
        // insert() may drop or shorten text that a validator or length limit forbids, hence the
        // comparison. The second test catches text that is allowed while typing but incomplete.
        if (field->text() != text || !field->hasAcceptableInput())
            return fail(std::string(name) + " does not take " + (value ? value : ""));
        // CommitEditedFields skips unmodified fields, so this marks the text as an edit.
        field->setModified(true);
        // Emitted by hand because no Return key or loss of focus follows to report the edit.
        Q_EMIT field->editingFinished();
        return true;
    }
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        bool on = text == "true";
        if (!on && text != "false")
            return fail(std::string(name) + " is a check box: true or false");
        // click() toggles and emits clicked as a mouse press would, so it is used only when the
        // state differs.
        if (box->isChecked() != on)
            box->click();
        return true;
    }
    if (auto* popUp = qobject_cast<QComboBox*>(control)) {
        int index = popUp->findText(text, Qt::MatchExactly);
        if (index < 0)
            return fail(std::string(name) + " has no item " + (value ? value : ""));
        prefcontrols::Choose(popUp, index);
        return true;
    }
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        // For OK or Cancel this runs the whole closing sequence before returning; the dialog still
        // exists afterwards because Finish defers its deletion.
        button->click();
        return true;
    }
    return fail(std::string("no control named ") + (name ? name : ""));
}
