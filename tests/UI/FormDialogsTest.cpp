// The forms' questions in a window, answered by pressing the dialogs'
// buttons: the unsecure form warning before an http form goes, "send the
// form again?" when its answer is reloaded (Cancel sends nothing), and the
// file dialog of a file field. A focused field keeps Ctrl+Left from the
// window's Back.
#include "Engine/Browsing/FormAsker.h"
#include "Engine/Browsing/History.h"
#include "Engine/Layout/PageKey.h"
#include "Prefs/Model/Pref.h"
#include "UI/HTMLView.h"
#include "UI/UiCodes.h"
#include "UI/UrlText.h"
#include "UI/VNWindow.h"
#include "UI/WindowFormAsker.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"
#include "tests/UI/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>

namespace {

// Presses the button labelled label of the next modal dialog once it is
// shown (for a file dialog: chooses path); *seen receives its text.
void Answer(const QString& label, std::string* seen, const std::string& path = "")
{
    auto* poll = new QTimer(qApp);
    auto chosen = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, [=] {
        // The answer goes through the dialog's own loop (queued): a dialog
        // answered while it is still being shown would wait for ever. A
        // file dialog that has not read its folder yet (on a loaded
        // machine) selects nothing: the name is typed, until it closes.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            files->selectFile(QString::fromStdString(path));
            if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(QString::fromStdString(path));
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            *chosen = true;
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            *seen = box->text().toStdString();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == label)
                    QMetaObject::invokeMethod(b, "click", Qt::QueuedConnection);
        } else if (!*chosen) {
            return;   // not shown yet
        }
        poll->stop();
        poll->deleteLater();
    });
    poll->start(10);
}

class FormDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ok());
        // Clicks are document points of the built-in layout.
        sheets = Pref::Default.UseStyleSheets();
        Pref::Default.SetUseStyleSheets(false);
        History::history.Clear();
        FormAsker::Install(&asker);
        server.SetHandler([](const TestHttpRequest&) { return TestHttpResponse::Length("<p>answer</p>"); });
        window = new VNWindow(QRect(10, 30, 600, 400));
        window->show();
    }
    void TearDown() override
    {
        delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FormAsker::Install(nullptr);
        History::history.Clear();
        Pref::Default.SetUseStyleSheets(sheets);
    }
    bool Load(const std::string& path, const std::string& html)
    {
        server.Route(path, TestHttpResponse::Length(html));
        std::string url = server.Url(path.c_str());
        window->SetUrl(url.c_str());
        return WaitFor([&] { return window->LocationField()->text().toStdString() == url; });
    }
    int Posts() const
    {
        int n = 0;
        for (const TestHttpRequest& q : server.Requests())
            n += q.method == "POST";
        return n;
    }

    TestHttpServer server;
    WindowFormAsker asker;
    QPointer<VNWindow> window;
    bool sheets = true;
};

}   // namespace

TEST_F(FormDialogsTest, UnsecureWarningAndSendingAgainAreAsked)
{
    ASSERT_TRUE(Load("/form.html", "<form action=\"/post\" method=post><input type=submit name=go value=Go></form>"));
    std::string seen;
    Answer("Send", &seen);
    window->PageView()->Select(5, 5, ACTION_CLICK);
    ASSERT_TRUE(WaitFor([&] { return Posts() == 1; }));
    EXPECT_NE(seen.find("without encryption"), std::string::npos) << seen;
    ASSERT_TRUE(WaitFor([&] { return window->LocationField()->text().endsWith("/post"); }));

    // Reload asks first: Cancel sends nothing, Send Again sends it.
    Answer("Cancel", &seen);
    BMessage reload(ui::kReload);
    window->MessageReceived(&reload);
    EXPECT_NE(seen.find("answer to a form"), std::string::npos) << seen;
    QCoreApplication::processEvents();
    EXPECT_EQ(Posts(), 1);
    Answer("Send Again", &seen);
    window->MessageReceived(&reload);
    EXPECT_TRUE(WaitFor([&] { return Posts() == 2; }));
}

TEST_F(FormDialogsTest, AFileFieldOpensTheFileDialog)
{
    std::string dir = MakeTempDir("velnor-file-dialog");
    ScopedRemove cleanup;
    cleanup.path = dir;
    std::string path = dir + "/chosen.txt";
    WriteFile(path, "chosen bytes");
    Pref::Default.SetUnsecureFormWarning(kFormWarnNever);
    ASSERT_TRUE(Load("/file.html", "<form action=\"/up\" method=post enctype=multipart/form-data>"
                                   "<input type=file name=f><br><input type=submit name=go value=Go></form>"));
    std::string seen;
    Answer("", &seen, path);
    window->PageView()->Select(5, 5, ACTION_CLICK);
    // The button below the field sends the file chosen.
    window->PageView()->KeyDown(PageKey::kTab);
    window->PageView()->KeyDown(PageKey::kReturn);
    ASSERT_TRUE(WaitFor([&] { return Posts() == 1; }));
    const TestHttpRequest q = server.Requests().back();
    EXPECT_NE(q.body.find("filename=\"chosen.txt\"\r\nContent-Type: text/plain\r\n\r\nchosen bytes\r\n"), std::string::npos)
        << q.body;
    Pref::Default.SetUnsecureFormWarning(kFormWarnAlways);
}

TEST_F(FormDialogsTest, AFocusedFieldKeepsCtrlLeftFromTheWindow)
{
    ASSERT_TRUE(Load("/field.html", "<input name=q value=\"two words\">"));
    HTMLView* view = window->PageView();
    auto claimed = [view] {
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Left, Qt::ControlModifier);
        override.ignore();
        QCoreApplication::sendEvent(view, &override);
        return override.isAccepted();
    };
    EXPECT_FALSE(claimed()) << "nothing focused: Ctrl+Left is Back";
    view->KeyDown(PageKey::kTab);
    EXPECT_TRUE(claimed());
}
