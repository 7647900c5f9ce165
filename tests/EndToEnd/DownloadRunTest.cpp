// Types and downloads through the real binary against a loopback server:
// what is no page is saved under a safe name (its path printed, exit 0),
// never parsed; a picture is shown alone; an answer typed as a picture, a
// binary or a script never runs the script it holds; untyped answers are
// sniffed; a download is never cached.
#include "tests/EndToEnd/RenderFixture.h"
#include "tests/Support/TestHttpServer.h"
#include "tests/Support/TestPictures.h"

#include <QDir>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

// Requests the page's script makes when it runs: it writes a picture whose
// location names the case.
std::string Scripted(const std::string& name)
{
    // The picture's tag exists only once the script has run, so a request for /marker-<name>
    // proves that it ran. The same text shown as plain text or saved to disk makes no such
    // request.
    return "<html><body><script>document.write('<img src=\"/marker-" + name
        + "\" width=10 height=10>')</script><p>page text</p></body></html>";
}

// Each run is judged by what the binary printed (Saved), what the server was asked for (Asked),
// and the files or the rendered picture left in the test folder. Runs within one test share the
// download folder, so names taken by one run affect the next.
class DownloadRunTest : public RenderTest {
protected:
    ProcessRun Open(const std::string& url, QStringList extra = {})
    {
        // The pixel positions and boxes in the tests below are worked out for this 800x600 view.
        QStringList args = {"--render", QString::fromStdString(dir + "/out.png"), "--size", "800x600", "--timeout",
            "30"};
        args += extra;
        args << QString::fromStdString(url);
        return Velnor(args, 60000);
    }
    std::string Downloads() const { return dir + "/Downloads"; }
    // The lines of standard output that name a file of the download folder.
    std::vector<std::string> Saved(const ProcessRun& r) const
    {
        // Walks standard output line by line and keeps the lines that begin with the folder and a
        // slash, cut down to the file name: ".../Downloads/report.pdf" gives "report.pdf". A last
        // line without a newline is still read, and then ends the loop.
        std::vector<std::string> found;
        const std::string folder = Downloads() + "/";
        for (size_t at = 0; at < r.out.size();) {
            size_t end = r.out.find('\n', at);
            std::string line = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.rfind(folder, 0) == 0)
                found.push_back(line.substr(folder.size()));
            at = end == std::string::npos ? r.out.size() : end + 1;
        }
        return found;
    }
    // Matches by prefix, so "/marker-1" would also count "/marker-10". The numbered cases
    // therefore ask right after their own run, before a later case can add a longer number.
    int Asked(const TestHttpServer& server, const std::string& prefix) const
    {
        int n = 0;
        for (const TestHttpRequest& q : server.Requests())
            n += q.target.rfind(prefix, 0) == 0;
        return n;
    }
    static TestHttpResponse Untyped(const std::string& body)
    {
        // No Content-Type is sent, which leaves the browser only the body to judge by.
        // Content-Length marks the end of the body, so the connection can stay open.
        return TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"
            + body, TestHttpResponse::After::KeepOpen);
    }
    static std::function<bool(QRgb)> Is(QRgb colour)
    {
        // Alpha is masked off on both sides: an opaque 0xFFFF00FF from the image equals 0xFF00FF
        // here.
        return [colour](QRgb c) { return (c & 0xFFFFFF) == (colour & 0xFFFFFF); };
    }
};

constexpr QRgb kMagenta = 0xFF00FF;
// The colour around a picture shown alone. A pixel near the corner with this value tells that view
// from an ordinary page.
constexpr QRgb kPictureBackground = 0x202020;

}   // namespace

TEST_F(DownloadRunTest, DownloadsAreSavedUnderSafeNamesAndTheirPathsPrinted)
{
    // The length is given because the bytes start with a NUL, at which a plain C string would end:
    // 4 control bytes, a space and 6 letters make 11.
    const std::string binary = std::string("\x00\x01\x02\x03 binary", 11);
    // The expected names show the order of choice: filename* beats filename, and without either
    // the last part of the URL's path is used. Cleaning drops folders and leading dots
    // ("../../.bashrc" becomes "bashrc"), turns control bytes into "_", and removes the character
    // that reverses the reading direction. The order of rows matters, as the last one needs the
    // file the first one saved.
    const struct {
        const char* target;
        const char* type;
        const char* disposition;   // "" for none
        const char* name;
    } kCases[] = {
        {"/files/report.pdf", "application/pdf", "", "report.pdf"},
        {"/get?id=7", "application/octet-stream", "attachment; filename=\"Q3 results.xlsx\"", "Q3 results.xlsx"},
        {"/page", "text/html", "attachment; filename=page.html; filename*=UTF-8''%E2%82%AC%20rates.html",
            "\xE2\x82\xAC rates.html"},
        {"/latin", "application/zip", "attachment; filename*=iso-8859-1'de'%FCber.zip", "\xC3\xBC" "ber.zip"},
        // Hostile names: a path, a hidden file, control bytes, a name that
        // turns around, an escape in the URL.
        {"/y", "application/zip", "attachment; filename=\"../../.bashrc\"", "bashrc"},
        {"/z", "application/zip", "attachment; filename=\"a\x01" "b\x7f.zip\"", "a_b_.zip"},
        {"/i", "application/pdf", "attachment; filename*=UTF-8''invoice%E2%80%AEfdp.exe", "invoicefdp.exe"},
        {"/a%2F..%2F.escape.bin", "application/octet-stream", "", "escape.bin"},
        {"/x.bin", "audio/ogg", "inline", "x.bin"},
        // The name exists by now.
        {"/files/report.pdf", "application/pdf", "", "report (1).pdf"},
    };
    TestHttpServer server;
    for (const auto& c : kCases) {
        // A row without a disposition sends no such header at all, rather than an empty one.
        std::string extra = c.disposition[0] ? std::string("Content-Disposition: ") + c.disposition + "\r\n" : "";
        server.Route(c.target, TestHttpResponse::Length(binary, c.type, 200, extra));
    }
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.target);
        ProcessRun r = Open(server.Url(c.target));
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        EXPECT_EQ(Saved(r), std::vector<std::string>{c.name}) << r.out.substr(0, 2000);
        EXPECT_EQ(ReadTestFile(Downloads() + "/" + c.name), binary);
        EXPECT_EQ(r.out.find("ModifyUrl() : parse_html"), std::string::npos) << "never parsed";
    }
    struct stat st {};
    ASSERT_EQ(stat(Downloads().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is made private";
    // Every row saves one file, and the repeated report.pdf gets a name of its own, so files and
    // rows are equal in number. Hidden files are counted too, so a dot file or a leftover would
    // show.
    EXPECT_EQ(QDir(QString::fromStdString(Downloads())).entryList(QDir::Files | QDir::Hidden).size(),
        int(std::size(kCases))) << "nothing else written";
}

TEST_F(DownloadRunTest, ADownloadCutShortFailsAndLeavesNoFile)
{
    TestHttpServer server;
    // Announces 5000 bytes and sends 1000.
    server.Route("/cut.zip", TestHttpResponse::Raw("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\n"
                                                   "Content-Length: 5000\r\n\r\n" + std::string(1000, 'z')));
    ProcessRun r = Open(server.Url("/cut.zip"));
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(Saved(r).empty());
    EXPECT_NE(r.err.find("cut.zip failed: the server sent fewer bytes than it announced"), std::string::npos)
        << r.err.substr(0, 2000);
    // The folder is checked as well as the printed paths, since a partial file could be left
    // behind without being announced. A folder that was never made also lists as empty.
    EXPECT_TRUE(QDir(QString::fromStdString(Downloads())).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(DownloadRunTest, DownloadsAreNeverCachedNoStoreOrNot)
{
    TestHttpServer server;
    // max-age would let a cache answer the second run, so a second request shows that the download
    // itself is kept out of the cache.
    server.Route("/kept.bin", TestHttpResponse::Length("bytes", "application/octet-stream", 200,
        "Cache-Control: max-age=3600\r\n"));
    server.Route("/private.bin", TestHttpResponse::Length("secret", "application/octet-stream", 200,
        "Cache-Control: no-store\r\n"));
    for (int run = 0; run < 2; run++) {
        for (const char* target : {"/kept.bin", "/private.bin"}) {
            SCOPED_TRACE(target);
            ProcessRun r = Open(server.Url(target));
            EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
            EXPECT_EQ(Saved(r).size(), 1u);
        }
    }
    EXPECT_EQ(Asked(server, "/kept.bin"), 2) << "fetched again: the cache did not keep it";
    EXPECT_EQ(Asked(server, "/private.bin"), 2);
    // The second run found private.bin taken, so its copy has the number and again holds the full
    // body.
    EXPECT_EQ(ReadTestFile(Downloads() + "/private (1).bin"), "secret");
    std::string log = ReadTestFile(config + "/Velnor/NetCache/CacheLog");
    EXPECT_EQ(log.find(".bin"), std::string::npos) << log;
    // The log and its lock are the cache's own bookkeeping and may be there; any other file would
    // be a stored answer.
    QStringList cached = QDir(QString::fromStdString(config + "/Velnor/NetCache")).entryList(QDir::Files);
    cached.removeAll("CacheLog");
    cached.removeAll("CacheLog.lock");
    EXPECT_TRUE(cached.isEmpty()) << cached.join(" ").toStdString();
}

TEST_F(DownloadRunTest, APictureIsShownAloneCentredAndFittedAndAClickShowsItsFullSize)
{
    TestHttpServer server;
    // Twice as wide as the view: fitted to 784 pixels, its height becomes 200 * 784 / 1600 = 98.
    server.Route("/wide.png", TestHttpResponse::Length(EncodePicture(SolidPicture(1600, 200, 0xFFFF00FF), "PNG"),
        "image/png"));
    server.Route("/small.png", TestHttpResponse::Length(EncodePicture(SolidPicture(40, 30, 0xFFFF00FF), "PNG"),
        "image/png"));
    // The view is 800 x 600, the page inside its 8-pixel margin 784 x 584.
    const struct {
        const char* target;
        QStringList extra;
        // The magenta area expected in the view. At full size the wide picture starts at x = 8 and
        // is cut off at the right edge, leaving 800 - 8 = 792 columns; a second click fits it
        // again. The small picture is not enlarged, only centred, at 380,285.
        QRect box;
    } kCases[] = {
        {"/wide.png", {}, QRect(8, 8 + (584 - 98) / 2, 784, 98)},
        {"/wide.png", {"--click", "10,10"}, QRect(8, 8 + (584 - 200) / 2, 792, 200)},
        {"/wide.png", {"--click", "10,10", "--click", "10,10"}, QRect(8, 8 + (584 - 98) / 2, 784, 98)},
        {"/small.png", {}, QRect(8 + (784 - 40) / 2, 8 + (584 - 30) / 2, 40, 30)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.target) + " " + c.extra.join(" ").toStdString());
        ProcessRun r = Open(server.Url(c.target), c.extra);
        ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        QImage image(QString::fromStdString(dir + "/out.png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(Box(image, Is(kMagenta)), c.box);
        EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, kPictureBackground);
        // Even at full size the wide picture covers only rows 200 to 399, so this corner stays
        // background.
        EXPECT_EQ(image.pixel(799, 599) & 0xFFFFFF, kPictureBackground);
    }
}

// Every type carries the same scripted page. The text/html row is the control: without its one
// marker request, the zeros of the other rows would prove nothing.
TEST_F(DownloadRunTest, AnswersTypedAsNoPageNeverRunTheirScripts)
{
    const struct {
        const char* type;
        bool runs;
        bool saved;
    } kCases[] = {
        {"text/html", true, false},   // the marker works
        {"image/png", false, false},
        {"image/gif", false, false},
        {"application/octet-stream", false, true},
        {"application/javascript", false, true},
        {"text/plain", false, false},
    };
    TestHttpServer server;
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        std::string name = std::to_string(i++);
        server.Route("/upload-" + name, TestHttpResponse::Length(Scripted(name), c.type));
        server.Route("/marker-" + name, TestHttpResponse::Length(EncodePicture(SolidPicture(10, 10, 0xFF00FF00), "PNG"),
            "image/png"));
        ProcessRun r = Open(server.Url(("/upload-" + name).c_str()));
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        EXPECT_EQ(Asked(server, "/marker-" + name), c.runs ? 1 : 0);
        EXPECT_EQ(Saved(r).size(), c.saved ? 1u : 0u);
    }
}

// At most one of runs, saved and picture is true in a row. All three false means the answer is
// shown as plain text, as when words come before the first tag or the tag is an unlisted one like
// <span>.
TEST_F(DownloadRunTest, UntypedAnswersAreSniffedNeverAPictureOrABinaryAsHtml)
{
    const std::string png = EncodePicture(SolidPicture(10, 10, 0xFFFF00FF), "PNG");
    const struct {
        const char* name;
        // Only the start of the answer. The scripted page is added to it in every case, so what
        // differs is the leading bytes the type is judged by.
        std::string body;
        bool runs;
        bool saved;
        bool picture;
    } kCases[] = {
        {"doctype", "<!DOCTYPE html>", true, false, false},
        {"html after blanks", " \t\r\n<HTML>", true, false, false},
        {"head", "<head>", true, false, false},
        {"script", "<script></script>", true, false, false},
        {"iframe", "<iframe>", true, false, false},
        {"h1", "<h1>", true, false, false},
        {"div", "<DIV>", true, false, false},
        {"font", "<font>", true, false, false},
        {"table", "<table>", true, false, false},
        {"a", "<a >", true, false, false},
        {"style", "<style></style>", true, false, false},
        {"title", "<title></title>", true, false, false},
        {"b", "<b>", true, false, false},
        {"body", "<body>", true, false, false},
        {"br", "<br>", true, false, false},
        {"p", "<p>", true, false, false},
        {"comment", "<!-- -->", true, false, false},
        {"text first", "words <p>", false, false, false},
        {"unknown tag", "<span>", false, false, false},
        {"png", png, false, false, true},
        {"gif", "GIF89a\x01\0\x01\0<html>", false, false, true},
        {"binary", std::string("\0\1\2<html>", 9), false, true, false},
        {"pdf", "%PDF-1.4 <html>", false, true, false},
        {"zip", std::string("PK\3\4<html>", 10), false, true, false},
    };
    TestHttpServer server;
    int i = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string name = std::to_string(i++);
        server.Route("/answer-" + name, Untyped(c.body + Scripted(name)));
        server.Route("/marker-" + name, TestHttpResponse::Length(png, "image/png"));
        ProcessRun r = Open(server.Url(("/answer-" + name).c_str()));
        EXPECT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
        // Zero for a picture, a binary or plain text, although each of those answers holds the
        // script too.
        EXPECT_EQ(Asked(server, "/marker-" + name), c.runs ? 1 : 0);
        EXPECT_EQ(Saved(r).size(), c.saved ? 1u : 0u);
        // A rendered image is demanded in every case, also when the answer was saved as a
        // download.
        QImage image(QString::fromStdString(dir + "/out.png"));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ((image.pixel(2, 2) & 0xFFFFFF) == kPictureBackground, c.picture);
    }
}
