/*
 * Shows the run's downloads in a single table window and reacts to notices of their progress.
 * Refill copies DownloadList::Default into the table; it runs from Open, from a timer while the
 * window exists, and from Progressed. The shared pointer openWindow holds the one window and turns
 * null by itself when Qt deletes it, so a null value means that none is open.
 */
#include "UI/DownloadsWindow.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/DownloadList.h"
#include "Prefs/Model/Pref.h"
#include "UI/DesktopOpening.h"
#include "UI/StatusBarView.h"
#include "UI/UiCodes.h"
#include "UI/Velnor.h"

#include <QHeaderView>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace {

QPointer<DownloadsWindow> openWindow;

// While shown, the list is read this often: a download in a window of its
// own tells only that window.
constexpr int kRefreshMs = DownloadList::kProgressMs;

QString Leaf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

QString Folder(const std::string& path)
{
    // "/tmp/a.zip" gives "/tmp"; for "/a.zip" the slash is at 0 and the cut would leave an empty
    // string, so the root is named instead.
    size_t slash = path.rfind('/');
    return QString::fromStdString(slash == std::string::npos || slash == 0 ? "/" : path.substr(0, slash));
}

QString SizeText(const DownloadEntry& e)
{
    std::string text = DownloadSizeText(e.received);
    // A negative expected size adds no total: the cell then shows just what has been received.
    // Once the download has ended the total is dropped too.
    if (e.state == DownloadEntry::kReceiving && e.expected >= 0)
        text += " of " + DownloadSizeText(e.expected);
    return QString::fromStdString(text);
}

QString StateText(const DownloadEntry& e)
{
    switch (e.state) {
    case DownloadEntry::kReceiving: return "Downloading";
    case DownloadEntry::kSaved: return "Saved";
    case DownloadEntry::kFailed: break;
    }
    return QString::fromStdString("Failed: " + e.reason);
}

// Hands a local file or folder to the desktop's program for it.
bool OpenLocal(const QString& path)
{
    return OpenOnDesktop(QUrl::fromLocalFile(path).toEncoded().constData());
}

}   // namespace

DownloadsWindow::DownloadsWindow() : QWidget(nullptr, Qt::Window)
{
    setWindowTitle("Downloads");
    setObjectName("downloads_window");
    // Closing must destroy the window, not just hide it: that clears openWindow and sends the
    // destroyed signal on which Open's quit check depends.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(620, 280);
    auto* column = new QVBoxLayout(this);
    list = new QTableWidget(0, 4, this);
    list->setObjectName("download_list");
    list->setHorizontalHeaderLabels({"File", "Size", "State", ""});
    list->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    column->addWidget(list, 1);
    // Escape and Ctrl+W close it, as they close a browser's dialogs.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ControlModifier | Qt::Key_W)}) {
        auto* close = new QShortcut(key, this);
        connect(close, &QShortcut::activated, this, &QWidget::close);
    }
    timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &DownloadsWindow::Refill);
    timer->start(kRefreshMs);
    Refill();
}

DownloadsWindow* DownloadsWindow::Instance() { return openWindow.data(); }

DownloadsWindow* DownloadsWindow::Open(QWidget* over)
{
    if (!openWindow) {
        openWindow = new DownloadsWindow;
        if (over)
            openWindow->move(over->geometry().topLeft() + QPoint(40, 40));
        // It keeps the application running after the last browser window
        // has closed; when it goes too, nothing is left open.
        if (Velnor* app = Velnor::Instance())
            connect(openWindow, &QObject::destroyed, app, [app] {
                // Counted when the window goes, not when it was opened, so a browser window still
                // open then keeps the application running. The quit is posted because this runs
                // inside the window's destruction.
                if (app->CountWindows() == 0)
                    app->PostMessage(ui::kQuit);
            });
    }
    openWindow->Refill();
    openWindow->show();
    openWindow->raise();
    openWindow->activateWindow();
    return openWindow;
}

void DownloadsWindow::Refill()
{
    std::vector<DownloadEntry> entries = DownloadList::Default.Entries();
    // Surplus rows go with their items and buttons; added rows start without either, hence the
    // null checks below.
    list->setRowCount(int(entries.size()));
    // With three entries, row 0 shows entries[2] and row 2 shows entries[0], so a new download
    // moves the others down a row.
    for (size_t i = 0; i < entries.size(); i++) {
        // Newest first.
        const DownloadEntry& e = entries[entries.size() - 1 - i];
        const int row = int(i);
        const QString texts[] = {Leaf(e.path), SizeText(e), StateText(e)};
        for (int c = 0; c < 3; c++) {
            QTableWidgetItem* item = list->item(row, c);
            if (!item)
                list->setItem(row, c, item = new QTableWidgetItem);
            // This runs on every timer tick; leaving equal text alone spares the table needless
            // updates.
            if (item->text() != texts[c])
                item->setText(texts[c]);
        }
        list->item(row, 0)->setToolTip(QString::fromStdString(e.path));
        const QString name = QString("download_folder_%1").arg(e.id);
        auto* button = qobject_cast<QPushButton*>(list->cellWidget(row, 3));
        // The name carries the download's id. When a row comes to stand for another download, the
        // old button still holds the old folder and must be replaced; otherwise it is kept, so
        // that a refresh does not destroy a button while it is being pressed.
        if (!button || button->objectName() != name) {
            button = new QPushButton("Open Folder", list);
            button->setObjectName(name);
            const QString folder = Folder(e.path);
            connect(button, &QPushButton::clicked, this, [folder] {
                if (!OpenLocal(folder))
                    DiagErr("DownloadsWindow: no file manager opened %s\n", folder.toUtf8().constData());
            });
            list->setCellWidget(row, 3, button);
        }
    }
}

void DownloadsWindow::Progressed(int32 id, StatusBarView* bar)
{
    DownloadEntry e;
    if (!DownloadList::Default.Find(id, &e))
        return;
    if (bar)
        bar->SetText(DownloadStatusText(e).c_str());
    // Only a session at a desktop launches anything.
    Velnor* app = Velnor::Instance();
    const bool desktop = app && app->Interactive();
    // The order matters: TakeLaunch is asked only when the file is saved and the preference is on,
    // so earlier notices do not use up the one launch, and the file is opened only if it agrees.
    if (desktop && e.state == DownloadEntry::kSaved && Pref::Default.LaunchDownloaded()
        && DownloadList::Default.TakeLaunch(id) && !OpenLocal(QString::fromStdString(e.path)))
        DiagErr("velnor: no program of the desktop opened %s\n", e.path.c_str());
    if (openWindow)
        openWindow->Refill();
}
