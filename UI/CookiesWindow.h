#pragma once

// CookiesWindow: the cookies the store holds, one row per site (its
// registrable domain, how many cookies, and the answer remembered for it)
// with a row under it for each cookie (name, domain, path, how long it is
// kept). "Delete" drops the cookie chosen, or every cookie of the site
// chosen and its remembered answer; "Delete All" drops every cookie. The
// list is read again after each change and by "Reload".
//
// Object names (tests): "cookie_list", "cookie_delete", "cookie_delete_all".
//
// Thread: the GUI thread. It deletes itself when closed.

#include <QDialog>

class QTreeWidget;

class CookiesWindow : public QDialog {
    Q_OBJECT
public:
    explicit CookiesWindow(QWidget* parent = nullptr);

    // Fills the list from CookiesMgr::Default.
    void Refill();

private:
    void DeleteChosen();

    QTreeWidget* list = nullptr;
};
