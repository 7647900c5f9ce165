#pragma once

// The "General" tab: home and search pages, the download directory, what
// a new window shows, what happens to new cookies, launching downloads,
// the days the Go menu keeps, and a button that makes Velnor the default
// browser with the desktop's answer below it. Built from the working copy;
// its controls report to the window.
//
// The search page is chosen from a pop-up of common search pages or typed
// ("Custom"): "%s" stands for the words searched for.

#include <QWidget>

class Pref;
class PrefMessageTarget;
class QComboBox;
class QLabel;
class QLineEdit;

class GeneralView : public QWidget {
    Q_OBJECT
public:
    struct SearchChoice {
        const char* label;
        const char* page;   // null: "Custom", the text typed
    };
    static const SearchChoice kSearchChoices[];
    static const int kSearchChoiceCount;

    GeneralView(const Pref& copy, PrefMessageTarget* target, QWidget* parent = nullptr);

    // The item of "search_choice" at index was chosen: its page (or, for
    // Custom, the text the field holds) is the one to use; returns it.
    QString ChooseSearch(int index);
    // Marks the choice whose page is page ("Custom" for any other text).
    void MarkSearch(const QString& page);
    void ShowDefaultBrowserAnswer(const QString& text);

private:
    QComboBox* searchChoice;
    QLineEdit* searchPage;
    QLabel* defaultBrowserAnswer;
};
