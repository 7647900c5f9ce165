// The real binary against a local server that records every request: the
// bytes each kind of control and each ENCTYPE sends (--file giving the
// file), the drop-down driven by --click and --key, the keyboard walk and
// the word moves inside a field (which never go back), Reload after a GET
// and after a POST, Back to a POST's answer, a POST's answer never taken for
// a GET, values kept across Back, and the unsecure form warning.
//
// Pages put what is clicked at the document's top left corner (a click at
// 5,5 lands on it) and reach the rest with the keys.
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPaths.h"
#include "tests/Support/VelnorProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <fstream>
#include <string>
#include <vector>

namespace {

class FormSubmissionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Ok());
        dir = MakeTempDir("velnor-submit");
        ASSERT_FALSE(dir.empty());
        cleanup.path = dir;
        config = dir + "/config";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(config)));
        // Every answer to a form is a small page with a link at its corner.
        server.SetHandler([](const TestHttpRequest&) {
            return TestHttpResponse::Length("<a href=\"/next.html\">next page</a> answer");
        });
        server.Route("/next.html", TestHttpResponse::Length("<p>next</p>"));
    }

    // Renders page (served at a path of its own: the disk cache keeps what
    // earlier runs fetched) after steps, with the extra options.
    VelnorRun Run(const std::string& page, const QStringList& steps, const QStringList& extra = {})
    {
        pagePath = "/form" + std::to_string(served.size()) + ".html";
        served.push_back(pagePath);
        server.Route(pagePath, TestHttpResponse::Length(page));
        // Clicks are document points of the built-in layout.
        QStringList args = {"--render", QString::fromStdString(dir + "/out.png"), "--size", "500x300", "--timeout", "20",
            "--pref", "_useStyleSheets=false"};
        args += extra;
        args += steps;
        args += QString::fromStdString(server.Url(pagePath.c_str()));
        VelnorRun r = RunVelnor(args, config, dir, 50000);
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r;
    }

    // The requests since the last call, but those for the pages themselves.
    std::vector<TestHttpRequest> Sent()
    {
        std::vector<TestHttpRequest> all = server.Requests();
        std::vector<TestHttpRequest> sent;
        for (size_t i = seen; i < all.size(); i++)
            if (std::find(served.begin(), served.end(), all[i].target) == served.end())
                sent.push_back(all[i]);
        seen = all.size();
        return sent;
    }

    // The page the window showed last, as its location field said.
    static std::string LastShown(const std::string& err)
    {
        const std::string said = "Url changed to ";
        size_t at = err.rfind(said);
        if (at == std::string::npos)
            return "";
        at += said.size();
        return err.substr(at, err.find('\n', at) - at);
    }

    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }

    TestHttpServer server;
    std::vector<std::string> served;
    size_t seen = 0;
    std::string pagePath;
    std::string dir;
    std::string config;
    ScopedRemove cleanup;
};

// Every kind of control, the button pressed first on the page.
const char kEveryControl[] =
    "<form action=\"/result\"%s><button name=b value=pressed>Send</button><br>"
    "<input name=t value=\"text 1\"><input type=password name=p value=secret><input type=hidden name=h value=hidden>"
    "<input type=checkbox name=c checked><input type=checkbox name=off><input type=radio name=r value=1>"
    "<input type=radio name=r value=2 checked><select name=s><option>One<option selected>Two</select>"
    "<select name=m multiple><option selected>1<option>2<option selected>3</select>"
    "<textarea name=ta>line 1\nline 2</textarea><input type=file name=f><input type=search name=e>"
    "<input type=submit name=never value=No><input type=reset name=rs><input type=button name=nb value=x></form>";

std::string EveryControl(const char* attributes)
{
    char page[2048];
    std::snprintf(page, sizeof page, kEveryControl, attributes);
    return page;
}

}   // namespace

TEST_F(FormSubmissionTest, EachControlAndEncodingSendsTheExactBytes)
{
    const std::string file = dir + "/notes.txt";
    std::ofstream(file, std::ios::binary) << std::string("file\r\nbytes\x01", 12);
    const QStringList steps = {"--file", QString::fromStdString("f=" + file), "--click", "5,5"};
    const std::string fields = "b=pressed&t=text+1&p=secret&h=hidden&c=on&r=2&s=Two&m=1&m=3&ta=line+1%0D%0Aline+2"
                               "&f=notes.txt&e=";
    const struct {
        const char* attributes;
        const char* line;
        const char* type;   // "" for none
        std::string body;   // "BOUNDARY" stands for the boundary
    } kCases[] = {
        {"", "GET /result?", "", ""},
        {" method=post", "POST /result ", "application/x-www-form-urlencoded", fields},
        {" method=post enctype=text/plain", "POST /result ", "text/plain",
            "b=pressed\r\nt=text 1\r\np=secret\r\nh=hidden\r\nc=on\r\nr=2\r\ns=Two\r\nm=1\r\nm=3\r\nta=line 1\r\nline 2\r\n"
            "f=notes.txt\r\ne=\r\n"},
        {" method=post enctype=multipart/form-data", "POST /result ", "multipart/form-data; boundary=BOUNDARY",
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\npressed\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\ntext 1\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"p\"\r\n\r\nsecret\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"h\"\r\n\r\nhidden\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"c\"\r\n\r\non\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"r\"\r\n\r\n2\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"s\"\r\n\r\nTwo\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\n1\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"m\"\r\n\r\n3\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"ta\"\r\n\r\nline 1\r\nline 2\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"f\"; filename=\"notes.txt\"\r\n"
            "Content-Type: text/plain\r\n\r\nfile\r\nbytes\x01\r\n"
            "--BOUNDARY\r\nContent-Disposition: form-data; name=\"e\"\r\n\r\n\r\n"
            "--BOUNDARY--\r\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.attributes);
        VelnorRun r = Run(EveryControl(c.attributes), steps);
        std::vector<TestHttpRequest> sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << r.err;
        const TestHttpRequest& q = sent[0];
        std::string line = q.head.substr(0, q.head.find("\r\n"));
        ASSERT_EQ(line.compare(0, std::strlen(c.line), c.line), 0) << line;
        if (q.method == "GET") {
            EXPECT_EQ(line, std::string("GET /result?") + fields + " HTTP/1.1");
            EXPECT_FALSE(q.HasHeader("Content-Type"));
            continue;
        }
        std::string type = q.Header("Content-Type");
        std::string body = c.body;
        std::string wantType = c.type;
        if (size_t at = type.find("boundary="); at != std::string::npos) {
            std::string boundary = type.substr(at + 9);
            for (std::string* s : {&body, &wantType})
                for (size_t b = s->find("BOUNDARY"); b != std::string::npos; b = s->find("BOUNDARY", b + boundary.size()))
                    s->replace(b, 8, boundary);
        }
        EXPECT_EQ(type, wantType);
        EXPECT_EQ(q.body, body);
        EXPECT_EQ(q.Header("Content-Length"), std::to_string(body.size()));
    }
    // An image button sends where it was clicked.
    Run("<form action=\"/result\"><input type=image name=pic width=40 height=20><input type=hidden name=h value=1></form>",
        {"--click", "11,6"});
    std::vector<TestHttpRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "/result?pic.x=11&pic.y=6&h=1");
}

TEST_F(FormSubmissionTest, TheDropDownOpensAndChoosesWithClickAndKeys)
{
    const std::string page = "<form action=\"/pick\"><select name=s><option>One<option>Two<option>Three</select><br>"
                             "<input name=q value=v></form>";
    // Open, two rows down, Return chooses; Tab to the field, Return sends.
    VelnorRun r = Run(page, {"--click", "5,5", "--key", "Down", "--key", "Down", "--key", "Return", "--key", "Tab",
        "--key", "Return"});
    std::vector<TestHttpRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << r.err;
    EXPECT_EQ(sent[0].target, "/pick?s=Three&q=v");
    // Escape closes it without a change; Alt+Down opens it from the keys.
    r = Run(page, {"--key", "Tab", "--key", "Alt+Down", "--key", "End", "--key", "Escape", "--key", "Tab", "--key", "Return"});
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << r.err;
    EXPECT_EQ(sent[0].target, "/pick?s=One&q=v");
    // The open list is drawn over the page, below the box: it covers the
    // field that was there.
    auto darkBelow = [this](const QStringList& steps) {
        Run("<select name=s><option>One<option>Two<option>Three<option>Four</select><br>"
            "<p>&nbsp;</p><p>&nbsp;</p>", steps);
        QImage image(QString::fromStdString(dir + "/out.png"));
        int n = 0;
        for (int y = 40; y < 90; y++)
            for (int x = 8; x < 60; x++)
                n += qGray(image.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_EQ(darkBelow({}), 0);
    EXPECT_GT(darkBelow({"--click", "5,5"}), 30);
}

TEST_F(FormSubmissionTest, TheKeyboardWalksTheControlsAndWordMovesStayInTheField)
{
    // Tab goes to the link, then the field (its text selected); End,
    // Ctrl+Left before the last word, X typed there; Tab to the box, Space;
    // Tab to the button, Space presses it.
    const std::string page = "<a href=\"/next.html\">link</a><form action=\"/k\"><input name=q value=\"alpha beta\">"
                             "<input type=checkbox name=c><button name=b value=v>B</button></form>";
    VelnorRun r = Run(page, {"--key", "Tab", "--key", "Tab", "--key", "End", "--key", "Ctrl+Left", "--key", "X",
        "--key", "Tab", "--key", "Space", "--key", "Tab", "--key", "Space"});
    std::vector<TestHttpRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << r.err;
    EXPECT_EQ(sent[0].target, "/k?q=alpha+Xbeta&c=on&b=v");
    EXPECT_EQ(r.out.find("######## Going back"), std::string::npos) << "Ctrl+Left stayed in the field";
    // Without a field focused Ctrl+Left is the window's: it goes back.
    r = Run("<a href=\"/next.html\">next page</a>", {"--click", "5,5", "--key", "Ctrl+Left"});
    EXPECT_NE(r.out.find("######## Going back"), std::string::npos);
    EXPECT_EQ(LastShown(r.err), server.Url(pagePath.c_str())) << r.err;
}

TEST_F(FormSubmissionTest, ReloadAsksForAGetAgainAndSendsAPostAgainAfterSayingSo)
{
    const std::string page = "<form action=\"/r\"%s><input type=submit name=go value=Go><input type=hidden name=h value=1></form>";
    char get[256];
    std::snprintf(get, sizeof get, page.c_str(), "");
    VelnorRun r = Run(get, {"--click", "5,5", "--key", "Ctrl+R"});
    std::vector<TestHttpRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 2u) << r.err;
    EXPECT_EQ(sent[0].target, "/r?go=Go&h=1");
    EXPECT_EQ(sent[1].target, "/r?go=Go&h=1") << "the location kept its query";
    EXPECT_NE(r.err.find("Url changed to " + server.Url("/r?go=Go&h=1")), std::string::npos);

    char post[256];
    std::snprintf(post, sizeof post, page.c_str(), " method=post");
    r = Run(post, {"--click", "5,5", "--key", "Ctrl+R"});
    sent = Sent();
    ASSERT_EQ(sent.size(), 2u) << r.err;
    for (const TestHttpRequest& q : sent) {
        EXPECT_EQ(q.method, "POST");
        EXPECT_EQ(q.body, "go=Go&h=1");
    }
    EXPECT_EQ(Count(r.err, "sends its form again (a headless run says yes)"), 1) << r.err;
}

TEST_F(FormSubmissionTest, BackToAPostsAnswerShowsItWithoutSending)
{
    const std::string page = "<form action=\"/posted\" method=post><input type=submit name=go value=Go></form>";
    // Send, follow the answer's link, back (Alt+Left), then Reload there.
    VelnorRun r = Run(page, {"--click", "5,5", "--click", "5,5", "--key", "Alt+Left"});
    std::vector<TestHttpRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 2u) << r.err;
    EXPECT_EQ(sent[0].target, "/posted");
    EXPECT_EQ(sent[1].target, "/next.html");
    EXPECT_EQ(LastShown(r.err), server.Url("/posted")) << r.err;
    r = Run(page, {"--click", "5,5", "--click", "5,5", "--key", "Alt+Left", "--key", "Ctrl+R"});
    sent = Sent();
    int posts = 0;
    for (const TestHttpRequest& q : sent)
        posts += q.method == "POST";
    EXPECT_EQ(posts, 2) << "Reload of the answer Back showed sends the form again";
    EXPECT_EQ(Count(r.err, "sends its form again"), 1) << r.err;
}

TEST_F(FormSubmissionTest, TypedValuesSurviveBackAndForward)
{
    // Typed into the field; off to the link and back: Return sends what was typed.
    const std::string page = "<form action=\"/f\"><input name=q value=start></form><a href=\"/next.html\">link</a>";
    VelnorRun r = Run(page, {"--key", "Tab", "--key", "kept", "--key", "Tab", "--key", "Return", "--key", "Alt+Left",
        "--key", "Tab", "--key", "Return"});
    std::vector<TestHttpRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 2u) << r.err;
    EXPECT_EQ(sent[0].target, "/next.html");
    EXPECT_EQ(sent[1].target, "/f?q=kept");
}

TEST_F(FormSubmissionTest, TheUnsecureFormWarningFollowsItsPreference)
{
    const char kWarning[] = "unencrypted (a headless run says yes)";
    const struct {
        const char* preference;
        const char* textarea;
        int warnings;
    } kCases[] = {
        {"256", "one line", 0},
        {"257", "one line", 0},
        {"257", "two\nlines", 1},
        {"258", "one line", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.preference) + " " + c.textarea);
        VelnorRun r = Run(std::string("<form action=\"/w\" method=post><input type=submit name=go value=Go>"
                                      "<textarea name=t>") + c.textarea + "</textarea></form>",
            {"--click", "5,5"}, {"--pref", QString("_unsecureFormWarning=") + c.preference});
        EXPECT_EQ(Sent().size(), 1u);
        EXPECT_EQ(Count(r.err, kWarning), c.warnings) << r.err;
    }
}

TEST_F(FormSubmissionTest, APostsRedirectIsReadWithAGetUnless307)
{
    server.Route("/see-other", TestHttpResponse::Redirect(303, "/next.html"));
    server.Route("/temporary", TestHttpResponse::Redirect(307, "/again"));
    const struct {
        const char* action;
        const char* then;   // the second request's method and target
        const char* body;
    } kCases[] = {
        {"/see-other", "GET /next.html", ""},
        {"/temporary", "POST /again", "h=1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.action);
        VelnorRun r = Run(std::string("<form action=\"") + c.action + "\" method=post><input type=submit name=go value=Go>"
            "<input type=hidden name=h value=1></form>", {"--click", "5,5"}, {"--pref", "_unsecureFormWarning=256"});
        std::vector<TestHttpRequest> sent = Sent();
        ASSERT_EQ(sent.size(), 2u) << r.err;
        EXPECT_EQ(sent[0].method + " " + sent[0].target, std::string("POST ") + c.action);
        EXPECT_EQ(sent[1].method + " " + sent[1].target, c.then);
        EXPECT_EQ(sent[1].body, std::string(c.body).empty() ? "" : "go=Go&" + std::string(c.body));
    }
}

TEST_F(FormSubmissionTest, APostsAnswerIsNeverAGetsAnswer)
{
    // The answer to the POST says it may be kept an hour and has a
    // validator; its link asks for the same address with a GET.
    server.SetHandler([](const TestHttpRequest& q) {
        if (q.method == "POST")
            return TestHttpResponse::Length("<a href=\"/action\">same address</a> posted answer", "text/html", 200,
                "Cache-Control: max-age=3600\r\nETag: \"p1\"\r\n");
        return TestHttpResponse::Length("<p>fetched answer</p>", "text/html", 200, "Cache-Control: max-age=3600\r\n");
    });
    const std::string page = "<form action=\"/action\" method=post><input type=submit name=go value=Go></form>";
    VelnorRun r = Run(page, {"--click", "5,5", "--click", "5,5"});
    std::vector<TestHttpRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 2u) << r.err;
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "POST /action");
    EXPECT_EQ(sent[1].method + " " + sent[1].target, "GET /action") << "the GET went to the server";
    EXPECT_FALSE(sent[1].HasHeader("If-None-Match")) << "the POST's validator does not stand for the GET";
    EXPECT_NE(r.out.find("fetched, style"), std::string::npos) << r.out;

    // Nor does the disk keep it for a later run: sent alone, then the GET
    // of a run of its own asks the server.
    r = Run(page, {"--click", "5,5"});
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << r.err;
    EXPECT_NE(r.out.find("posted, style"), std::string::npos) << r.out;
    QStringList args = {"--render", QString::fromStdString(dir + "/out.png"), "--timeout", "20",
        QString::fromStdString(server.Url("/action"))};
    r = RunVelnor(args, config, dir, 50000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << r.err;
    EXPECT_EQ(sent[0].method + " " + sent[0].target, "GET /action");
    EXPECT_NE(r.out.find("fetched, style"), std::string::npos) << r.out;
}

TEST_F(FormSubmissionTest, CutAndPasteGoThroughTheClipboard)
{
    // Tab selects the first field's text; Ctrl+X takes it, Ctrl+V puts it
    // in the second, after the word Ctrl+Right passes.
    const std::string page = "<form action=\"/c\"><input name=a value=\"copy me\"><input name=b value=\"one two\">"
                             "<input type=submit name=go value=Go></form>";
    VelnorRun r = Run(page, {"--key", "Tab", "--key", "Ctrl+X", "--key", "Tab", "--key", "Home", "--key", "Ctrl+Right",
        "--key", "Ctrl+V", "--key", "Tab", "--key", "Space"});
    std::vector<TestHttpRequest> sent = Sent();
    ASSERT_EQ(sent.size(), 1u) << r.err;
    EXPECT_EQ(sent[0].target, "/c?a=&b=onecopy+me+two&go=Go");
}
