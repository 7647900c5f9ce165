#pragma once

// FindBar: the strip under the toolbar that searches the page ("FindBar"):
// the words to find ("FindText"), Previous and Next, a "Match case" box
// ("FindCase", Alt+C), where the search stands ("FindCount": "2 of 5") and a
// close button. Typing searches as it goes; Return and F3 step forward,
// Shift+Return and Shift+F3 back, Escape closes. The bar only asks: its
// window searches (VNWindow) and tells it the count.
//
// Owned by its window as a Qt child. Thread: the GUI thread.

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    QString Text() const;
    bool MatchCase() const;
    // Shows the bar with the keyboard focus in its field, its text
    // selected.
    void Open();
    // "N of M", or that nothing matches (empty text: nothing searched).
    void ShowCount(int current, int count);

Q_SIGNALS:
    // The words or the case box changed: search again from where the
    // search stands.
    void Changed();
    void Step(bool forward);
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field;
    QCheckBox* matchCase;
    QLabel* count;
};
