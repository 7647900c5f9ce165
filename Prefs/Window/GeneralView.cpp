/*
 * Builds the form from the settings copy and keeps the search pop-up and the search text field in
 * step. ChooseSearch carries a choice from the menu to the field, and MarkSearch goes the other
 * way, from the text to the menu item. Both rely on an item's value being its index in
 * kSearchChoices. The controls report changes to the target; nothing here alters the copy.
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
#include <QPushButton>

#include <vector>

#include <climits>

using namespace prefcontrols;

// The position in this table is the item value and the index ChooseSearch receives. "Custom" must
// stay last, since MarkSearch falls back to the last index, and its null page keeps it out of the
// comparisons.
const GeneralView::SearchChoice GeneralView::kSearchChoices[] = {
    {"None", ""},
    {"DuckDuckGo", "https://html.duckduckgo.com/html/?q=%s"},
    {"Wikipedia", "https://en.wikipedia.org/w/index.php?search=%s"},
    {"Mojeek", "https://www.mojeek.com/search?q=%s"},
    {"Google", "https://www.google.com/search?q=%s"},
    {"Bing", "https://www.bing.com/search?q=%s"},
    {"Custom", nullptr},
};
// Defined here because the header declares the array without a size, so sizeof works only after
// the definition above.
const int GeneralView::kSearchChoiceCount = int(sizeof kSearchChoices / sizeof kSearchChoices[0]);

GeneralView::GeneralView(const Pref& copy, PrefMessageTarget* target, QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto row = [form](const char* label, QWidget* control) { form->addRow(Label(label, control), control); };

    row("Home page:", TextField(this, "home_page", prefs::kHomePage, copy.HomePage(), target));
    std::vector<PopUpItem> searches;
    for (int i = 0; i < kSearchChoiceCount; i++)
        searches.push_back({kSearchChoices[i].label, prefs::kSearchChoice, i});
    searchChoice = PopUp(this, "search_choice", "search_choice_menu", ValueField::Int32Value, searches, target);
    searchPage = TextField(this, "search_page", prefs::kSearchPage, copy.SearchPage(), target);
    searchPage->setPlaceholderText("https://.../search?q=%s (%s: the words)");
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(searchChoice);
    searchRow->addWidget(searchPage, 1);
    form->addRow(Label("Search page:", searchPage), searchRow);
    // Needs both the pop-up and the field, so it follows their creation; a stored page that is not
    // in the table shows as "Custom".
    MarkSearch(searchPage->text());
    row("Download directory:",
        TextField(this, "download_directory", prefs::kDownloadDirectory, copy.DownloadDirectory(), target));

    // Each item has a code of its own, which alone tells the window what was chosen. The third
    // member is never sent; it only lets MarkValue find the item for the stored action.
    QComboBox* newWindow = PopUp(this, "new_window", "new_window_menu", ValueField::None,
        {{"Clone current window", prefs::kCloneWindow, kCloneWindow},
            {"Open home page", prefs::kOpenHomePage, kHomePage},
            {"Open blank page", prefs::kOpenBlankPage, kBlankPage}},
        target);
    MarkValue(newWindow, copy.NewWindowAction());
    row("New windows:", newWindow);

    QComboBox* cookie = PopUp(this, "cookie", "cookie_menu", ValueField::None,
        {{"Accept", prefs::kCookieAccept, kCookieAccept}, {"Reject", prefs::kCookieReject, kCookieReject},
            {"Ask", prefs::kCookieAsk, kCookieAsk}},
        target);
    MarkValue(cookie, copy.CookieAction());
    row("When a new cookie is received:", cookie);

    form->addRow(CheckBox(this, "Automatically launch files after they have finished downloading.",
        "launch_downloads", prefs::kLaunchDownloaded, copy.LaunchDownloaded(), target));

    // Zero is a valid number of days, but an empty field does not stand for it (the false
    // argument): it counts as unfinished and is not committed.
    NumberField* days = NumberBox(this, "days_in_go", prefs::kDaysInGo, QString::number(copy.DaysInGo()), 0, INT_MAX,
        false, target);
    days->setMaximumWidth(80);
    // A row of its own: the long label would widen the label column.
    auto* daysRow = new QHBoxLayout;
    daysRow->addWidget(Label("Number of days to keep links in the Go menu:", days));
    daysRow->addWidget(days);
    daysRow->addStretch(1);
    form->addRow(daysRow);

    form->addRow(Button(this, "Make Velnor the default browser", "default_browser", prefs::kMakeDefaultBrowser, target));
    defaultBrowserAnswer = new QLabel(this);
    defaultBrowserAnswer->setObjectName("default_browser_answer");
    defaultBrowserAnswer->setWordWrap(true);
    form->addRow(defaultBrowserAnswer);
}

// An index outside the table is handled like "Custom", so no entry is read out of bounds. Index 2
// puts the Wikipedia page in the field and returns it; the caller has to store the result, as this
// view holds only the controls.
QString GeneralView::ChooseSearch(int index)
{
    if (index >= 0 && index < kSearchChoiceCount && kSearchChoices[index].page)
        searchPage->setText(QString::fromUtf8(kSearchChoices[index].page));
    else {
        // Custom: the field takes the page.
        searchPage->setFocus(Qt::OtherFocusReason);
        // With the old page selected, the first key typed replaces it.
        searchPage->selectAll();
    }
    MarkSearch(searchPage->text());
    return searchPage->text();
}

void GeneralView::MarkSearch(const QString& page)
{
    // Starts at "Custom" and moves only on an exact match of the whole text. The Wikipedia page
    // marks 2; the same address with one character changed leaves 6.
    int marked = kSearchChoiceCount - 1;
    for (int i = 0; i < kSearchChoiceCount; i++)
        if (kSearchChoices[i].page && page == QString::fromUtf8(kSearchChoices[i].page))
            marked = i;
    MarkValue(searchChoice, marked);
}

void GeneralView::ShowDefaultBrowserAnswer(const QString& text) { defaultBrowserAnswer->setText(text); }
