/*
 * Shows the cookie store as a two-level tree and edits it. Refill() groups the cookies by site and
 * rebuilds the tree from CookiesMgr::Default; the rows carry the keys that DeleteChosen() later
 * reads back to tell the store what to remove. The window keeps no cookie objects of its own, so a
 * deletion goes to the store first and Refill() follows.
 */
#include "UI/CookiesWindow.h"

#include "Engine/Loading/Cookies.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>
#include <vector>

namespace {

// Where a row's cookie is found again: name, domain and path.
constexpr int kNameRole = Qt::UserRole;
constexpr int kDomainRole = Qt::UserRole + 1;
constexpr int kPathRole = Qt::UserRole + 2;
constexpr int kSiteRole = Qt::UserRole + 3;

// The test for persistent comes first: a cookie that is not persistent lasts until quitting,
// whatever its expires holds. A persistent one with expires 0 has no end.
QString Kept(const Cookie& c)
{
    if (!c.persistent)
        return "until you quit";
    if (c.expires == 0)
        return "with no end";
    return "until " + QDateTime::fromSecsSinceEpoch(c.expires).toString("yyyy-MM-dd hh:mm");
}

}   // namespace

CookiesWindow::CookiesWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Cookies");
    setObjectName("cookies_window");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(560, 360);
    auto* column = new QVBoxLayout(this);
    list = new QTreeWidget(this);
    list->setObjectName("cookie_list");
    list->setHeaderLabels({"Site / Cookie", "Domain", "Path", "Kept"});
    list->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    column->addWidget(list, 1);

    auto* buttons = new QHBoxLayout;
    auto* remove = new QPushButton("Delete", this);
    remove->setObjectName("cookie_delete");
    auto* removeAll = new QPushButton("Delete All", this);
    removeAll->setObjectName("cookie_delete_all");
    auto* reload = new QPushButton("Reload", this);
    auto* done = new QPushButton("Close", this);
    buttons->addWidget(remove);
    buttons->addWidget(removeAll);
    buttons->addStretch(1);
    buttons->addWidget(reload);
    buttons->addWidget(done);
    column->addLayout(buttons);
    connect(remove, &QPushButton::clicked, this, &CookiesWindow::DeleteChosen);
    connect(removeAll, &QPushButton::clicked, this, [this] {
        CookiesMgr::Default.Clear();
        Refill();
    });
    connect(reload, &QPushButton::clicked, this, &CookiesWindow::Refill);
    connect(done, &QPushButton::clicked, this, &QDialog::close);
    Refill();
}

void CookiesWindow::Refill()
{
    list->clear();
    std::map<std::string, std::vector<Cookie>> bySite;
    // The elements are moved out, so Cookies() must hand back a copy and not the store's own list.
    for (Cookie& c : CookiesMgr::Default.Cookies())
        bySite[c.site].push_back(std::move(c));
    std::map<std::string, bool> answers = CookiesMgr::Default.SiteAnswers();
    // Indexing adds an empty entry for a site that has an answer but no cookies, so a refused site
    // still gets a row, reading "(0 cookies), always refused".
    for (auto& [site, answer] : answers)
        bySite[site];
    for (auto& [site, cookies] : bySite) {
        QString label = QString::fromUtf8(site.c_str());
        label += cookies.size() == 1 ? QString(" (1 cookie)") : QString(" (%1 cookies)").arg(cookies.size());
        auto known = answers.find(site);
        if (known != answers.end())
            label += known->second ? ", always accepted" : ", always refused";
        auto* siteRow = new QTreeWidgetItem(list, {label});
        // The label also holds the count and the answer, so the bare site is stored apart for
        // RemoveSite().
        siteRow->setData(0, kSiteRole, QString::fromUtf8(site.c_str()));
        for (const Cookie& c : cookies) {
            auto* row = new QTreeWidgetItem(siteRow, {QString::fromUtf8(c.name.c_str()), QString::fromUtf8(c.domain.c_str()),
                                                          QString::fromUtf8(c.path.c_str()), Kept(c)});
            row->setData(0, kNameRole, QString::fromUtf8(c.name.c_str()));
            row->setData(0, kDomainRole, QString::fromUtf8(c.domain.c_str()));
            row->setData(0, kPathRole, QString::fromUtf8(c.path.c_str()));
        }
        siteRow->setExpanded(true);
    }
}

void CookiesWindow::DeleteChosen()
{
    QTreeWidgetItem* row = list->currentItem();
    if (!row)
        return;
    // Cookie rows have a site row as parent, site rows have none. Name, domain and path are passed
    // together, since cookies may share a name under different domains or paths.
    if (row->parent()) {
        CookiesMgr::Default.Remove(row->data(0, kNameRole).toString().toStdString(),
            row->data(0, kDomainRole).toString().toStdString(), row->data(0, kPathRole).toString().toStdString());
    } else {
        CookiesMgr::Default.RemoveSite(row->data(0, kSiteRole).toString().toStdString());
    }
    // Refill() deletes the old items, so row dangles from here on.
    Refill();
}
