#pragma once

// DropDownListWindow: the location field's pop-up ("popup-url"), a frameless
// window that never takes the focus, placed under the field and holding the
// list of matching locations. The field keeps the keyboard and forwards the
// arrows and Enter to the list.

#include <QWidget>

class UrlListView;

class DropDownListWindow : public QWidget {
    Q_OBJECT
public:
    explicit DropDownListWindow(QWidget* owner);   // owner: the browser window, not owned
    ~DropDownListWindow() override;

    UrlListView* List() const { return list; }
    QWidget* Owner() const { return owner; }
    // Shows rows rows under the field at its global position.
    void ShowUnder(QWidget* field, int rows);

private:
    UrlListView* list;
    QWidget* owner;   // not owned
};
