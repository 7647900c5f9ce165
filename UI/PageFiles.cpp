/*
 * Runs the dialogs for opening and saving, and writes the chosen file in one go. SaveWithDialog
 * saves what a view shows, through WriteBytes or WriteText, while SaveLocationWithDialog works
 * from a location and needs no view. These paths end in WriteFile, which is reached only once the
 * whole content is in memory. The save functions return false both on cancel and on failure; an
 * empty status tells the two apart.
 */
#include "UI/PageFiles.h"

#include "Engine/Base/Trace.h"
#include "Engine/Layout/Document.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "UI/HTMLView.h"
#include "UI/PageSource.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QUrl>

#include <fstream>

namespace {

const char* const kHtmlOnly = "Web page, HTML only (*.html *.htm)";
const char* const kText = "Text (*.txt)";

// A picture shown alone (by its type, or a local file by its name and
// bytes), whose resource holds the picture's own bytes.
bool IsPicture(HTMLView* view) { return view->GetDocument().pictureAlone != Document::PictureAlone::kNo; }

// Opening empties an existing file, so after a failed write its old content is gone. Stream errors
// stick: the one test at the end covers opening, writing and closing.
bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Closed before the test, because buffered bytes may reach the disk only here and a full disk
    // would otherwise go unseen.
    out.close();
    if (!out) {
        DiagErr("PageFiles: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

// The picture's own name pattern ("Picture (*.png)").
QString PictureFilter(const std::string& name)
{
    // The last dot counts: "a.b.png" gives "Picture (*.png)", and a name without a dot gives
    // "Picture (*.*)".
    size_t dot = name.rfind('.');
    QString suffix = dot != std::string::npos ? QString::fromStdString(name.substr(dot)) : QString(".*");
    return "Picture (*" + suffix + ")";
}

// Runs a save dialog; the chosen path and filter, false when cancelled.
bool AskSavePath(QWidget* parent, const std::string& folder, const std::string& name, const QStringList& filters,
    std::string* path, QString* filter)
{
    // The folder is created first, missing parents included, so that the dialog can start in it.
    QDir().mkpath(QString::fromStdString(folder));
    QFileDialog dialog(parent, "Save As", QDir(QString::fromStdString(folder)).filePath(QString::fromStdString(name)));
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *path = dialog.selectedFiles().first().toStdString();
    *filter = dialog.selectedNameFilter();
    return true;
}

}   // namespace

namespace PageFiles {

// A File() of "/docs/a%20b.html?x=1" is cut to "/docs/a%20b.html", then to "a%20b.html", and
// decoded to "a b.html". A null url gives "index.html".
std::string SuggestedName(const Url* url)
{
    std::string leaf = url != nullptr ? url->File() : "";
    // The query goes before the search for the last slash, since it may hold slashes itself:
    // "/get?f=/x/y" must give "get", not "y".
    size_t q = leaf.find_first_of("?#");
    if (q != std::string::npos)
        leaf.erase(q);
    size_t slash = leaf.rfind('/');
    if (slash != std::string::npos)
        leaf.erase(0, slash + 1);
    // Decoding can bring in what the cuts above removed: "a%2Fb" becomes "a/b" and "%2E%2E"
    // becomes "..". The test after it must therefore see the decoded name, or the suggestion could
    // point out of the folder.
    leaf = QUrl::fromPercentEncoding(QByteArray::fromStdString(leaf)).toStdString();
    if (leaf.empty() || leaf == "." || leaf == ".." || leaf.find('/') != std::string::npos)
        leaf = "index.html";
    return leaf;
}

std::string AskFileToOpen(QWidget* parent, const std::string& folder)
{
    QFileDialog dialog(parent, "Open File", QString::fromStdString(folder));
    dialog.setObjectName("OpenDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters({"Pages, texts and pictures (*.html *.htm *.xhtml *.shtml *.txt *.text *.png *.jpg *.jpeg "
                           "*.gif *.bmp *.ico *.webp *.svg *.tif *.tiff)",
        "Web pages (*.html *.htm *.xhtml *.shtml)", "Texts (*.txt *.text)",
        "Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.ico *.webp *.svg *.tif *.tiff)", "All files (*)"});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    // Full encoding keeps a file name such as "a#b.html" whole: its "#" becomes "%23" and does not
    // start a fragment.
    return QUrl::fromLocalFile(dialog.selectedFiles().first()).toString(QUrl::FullyEncoded).toStdString();
}

bool WriteText(HTMLView* view, const std::string& path)
{
    DocFormater* f = view->Formatter();
    // Refused before WriteFile runs, so a file already at path keeps its content.
    if (f == nullptr || !f->IsFormatted()) {
        DiagErr("PageFiles: no page to write as text\n");
        return false;
    }
    const PageText& text = f->Text();
    // An empty page gives an empty file, without the closing line feed.
    std::string all = text.Export(0, uint32_t(text.Text().size()));
    if (!all.empty())
        all += '\n';
    return WriteFile(path, all);
}

bool WriteBytes(HTMLView* view, const std::string& path)
{
    std::string bytes;
    // The order matters: when the bytes cannot be read, the file is never opened and so not
    // emptied.
    return PageBytes(view->PageResource(), &bytes) && WriteFile(path, bytes);
}

bool SaveWithDialog(QWidget* parent, HTMLView* view, const std::string& folder, std::string* status)
{
    // Cleared first, so that a cancelled dialog leaves no older message behind.
    status->clear();
    Resource* r = view->PageResource();
    const Url* url = view->GetDocument().url.get();
    if (r == nullptr || url == nullptr) {
        *status = "Nothing to save";
        return false;
    }
    std::string name = SuggestedName(url);
    bool picture = IsPicture(view);
    QStringList filters;
    if (picture) {
        filters << PictureFilter(name);
    } else {
        filters << kHtmlOnly << kText;
    }
    std::string path;
    QString filter;
    if (!AskSavePath(parent, folder, name, filters, &path, &filter))
        return false;
    // A picture's filter never equals kText, so pictures go out as bytes. The search for a dot
    // below starts after the last slash: "/a.b/page" becomes "/a.b/page.txt", although its folder
    // has a dot.
    bool asText = filter == kText;
    // A name without a suffix takes the one of what it holds.
    if (asText && path.find('.', path.rfind('/') + 1) == std::string::npos)
        path += ".txt";
    bool ok = asText ? WriteText(view, path) : WriteBytes(view, path);
    *status = (ok ? "Saved to " : "Could not save to ") + path;
    DiagErr("%s\n", status->c_str());
    return ok;
}

bool SaveLocationWithDialog(QWidget* parent, const std::string& location, const std::string& folder,
    std::string* status)
{
    status->clear();
    UrlQuery query;
    query.SetUrl(location.c_str());
    auto url = std::make_unique<Url>(&query, nullptr, Url::NoLookup{});
    if (!url->IsValid()) {
        *status = "Cannot save " + location;
        return false;
    }
    std::string path;
    QString filter;
    std::string name = SuggestedName(url.get());
    // Asked before the resource is looked up, so cancelling starts no fetch.
    if (!AskSavePath(parent, folder, name, {"All files (*)"}, &path, &filter))
        return false;
    // From the cache, else fetched now.
    Resource* r = url->GetIfAvail();
    if (r == nullptr)
        r = url->GetDataNow();
    std::string bytes;
    // No resource, a failed read and a failed write end in the same status line; the first two
    // leave the chosen file untouched.
    bool ok = r != nullptr && PageBytes(r, &bytes) && WriteFile(path, bytes);
    *status = (ok ? "Saved to " : "Could not save to ") + path;
    DiagErr("%s\n", status->c_str());
    return ok;
}

}   // namespace PageFiles
