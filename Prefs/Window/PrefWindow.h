#pragma once

// PrefWindow: the preferences dialog, titled "Preferences", with the tabs
// "General", "Display", "Connections", "Cache" and "Security". It edits a
// working copy of Pref::Default made when it opens: every control changes
// only the copy. OK assigns the copy to Pref::Default and saves the
// settings file; Cancel, Escape and closing the dialog drop the copy.
// Either way 'FoCh' is posted to every window of the application (browser
// windows then draw their page with the fonts now in force) and the dialog
// deletes itself. "Clear now" acts at once, outside the copy, through the
// callback the opener gives.
//
// Each open makes a new dialog; several may be open, and the last OK wins.
//
// Thread: the GUI thread. The assignment to Pref::Default takes the
// model's lock, so a download worker copying the proxy name or the cache
// location meanwhile sees the old string or the new one, never a freed one.

#include "Prefs/Model/Pref.h"
#include "Prefs/Window/PrefControls.h"

#include <QDialog>
#include <QRect>

#include <functional>
#include <memory>
#include <string>

class CacheView;
class DefaultBrowser;
class ConnectionsView;
class DisplayView;
class GeneralView;
class QTabWidget;
class SecurityView;

class PrefWindow : public QDialog, public PrefMessageTarget {
    Q_OBJECT
public:
    // The first frame: left 100, top 100, right 500, bottom 400.
    static const QRect kFrame;

    // clearCache empties the disk cache ("Clear now"); may be empty.
    explicit PrefWindow(std::function<void()> clearCache = {});
    ~PrefWindow() override;

    const Pref& WorkingCopy() const { return *copy; }
    // How "Make Velnor the default browser" installs the user's desktop
    // entry when the desktop has none (false with the reason).
    void SetDesktopEntryInstaller(std::function<bool(std::string* why)> install);
    // The Display tab shows the fonts of e (the encoding of the page shown
    // in the window that opened the dialog); it opens on the locale's.
    void ShowDisplayEncoding(display_encoding e);
    // Every control's message, the buttons' (prefs::kOk, prefs::kCancel)
    // included. A message without its value field, or whose "source" is
    // not a control of this dialog, changes nothing.
    void MessageReceived(BMessage* message) override;
    // True once OK or Cancel has closed the dialog (it is then deleted when
    // the event loop next runs).
    bool IsFinished() const { return finished; }

    // Sets the control named name as a person would, and commits it: a text
    // field is given value as typed text (refused when the field does not
    // take it), a check box is clicked when it is not in the state value
    // names ("true" or "false"), a pop-up chooses the item labelled value,
    // a button is pressed. False, with the reason, when nothing was done.
    // Used by the headless mode.
    bool SetControl(const char* name, const char* value, std::string* why);

    void accept() override;   // as OK
    void reject() override;   // as Cancel (Escape and the close box come here)

private:
    // Text edited in a field that has not reported yet (OK pressed while
    // typing) is committed first.
    void CommitEditedFields();
    // The control of this dialog the message names as "source", or null.
    QWidget* Source(BMessage* message) const;
    bool ApplyText(uint32 code, QWidget* source);
    bool ApplyFlag(uint32 code, QWidget* source);
    bool ApplyFont(uint32 code, BMessage* message);
    bool ApplyChoice(uint32 code, BMessage* message);
    void Finish(int result);

    std::unique_ptr<Pref> copy;
    std::function<void()> clearCache;
    QTabWidget* tabs = nullptr;
    GeneralView* general = nullptr;
    DisplayView* display = nullptr;
    ConnectionsView* connections = nullptr;
    CacheView* cache = nullptr;
    SecurityView* security = nullptr;
    DefaultBrowser* defaultBrowser = nullptr;   // a Qt child
    bool finished = false;
};
