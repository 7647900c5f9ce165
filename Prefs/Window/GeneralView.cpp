/*
 * Builds one form whose controls start from the Pref and report through target. The Pref is read
 * only during construction and no control pointer is kept, so showing other values means building
 * the pane anew.
 */
#include "Prefs/Window/GeneralView.h"

#include "Prefs/Model/Pref.h"
#include "Prefs/Window/NumberField.h"
#include "Prefs/Window/PrefCodes.h"
#include "Prefs/Window/PrefControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <climits>

using namespace prefcontrols;

GeneralView::GeneralView(const Pref& copy, PrefMessageTarget* target, QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto row = [form](const char* label, QWidget* control) { form->addRow(Label(label, control), control); };

    row("Home page:", TextField(this, "home_page", prefs::kHomePage, copy.HomePage(), target));
    row("Search page:", TextField(this, "search_page", prefs::kSearchPage, copy.SearchPage(), target));
    row("Download directory:",
        TextField(this, "download_directory", prefs::kDownloadDirectory, copy.DownloadDirectory(), target));

    // Each item has its own code, so the code alone tells the choice and no value is sent; the
    // third member lets MarkValue find the item. The prefix matters: prefs::kHomePage is the code
    // of the text field above, while plain kHomePage is a new-window action.
    QComboBox* newWindow = PopUp(this, "new_window", "new_window_menu", ValueField::None,
        {{"Clone current window", prefs::kCloneWindow, kCloneWindow},
            {"Open home page", prefs::kOpenHomePage, kHomePage},
            {"Open blank page", prefs::kOpenBlankPage, kBlankPage}},
        target);
    MarkValue(newWindow, copy.NewWindowAction());
    row("New windows:", newWindow);

    // Works like the menu above: the names with prefs:: are message codes, the plain ones the
    // values compared with CookieAction.
    QComboBox* cookie = PopUp(this, "cookie", "cookie_menu", ValueField::None,
        {{"Accept", prefs::kCookieAccept, kCookieAccept}, {"Reject", prefs::kCookieReject, kCookieReject},
            {"Ask", prefs::kCookieAsk, kCookieAsk}},
        target);
    MarkValue(cookie, copy.CookieAction());
    row("When a new cookie is received:", cookie);

    // A row made of one widget spans both columns, so this long text does not widen the label
    // column.
    form->addRow(CheckBox(this, "Automatically launch files after they have finished downloading.",
        "launch_downloads", prefs::kLaunchDownloaded, copy.LaunchDownloaded(), target));

    NumberField* days = NumberBox(this, "days_in_go", prefs::kDaysInGo, QString::number(copy.DaysInGo()), 0, INT_MAX,
        false, target);
    days->setMaximumWidth(80);
    // A row of its own: the long label would widen the label column.
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(Label("Number of days to keep links in the Go menu:", days));
    daysRow->addWidget(days);
    daysRow->addStretch(1);
    form->addRow(daysRow);
}
