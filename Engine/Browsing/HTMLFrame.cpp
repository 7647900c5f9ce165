#include "Engine/Browsing/HTMLFrame.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/FailurePage.h"
#include "Engine/Browsing/FormAsker.h"
#include "Engine/Browsing/History.h"
#include "Engine/Browsing/PicturePage.h"
#include "Engine/Browsing/PageState.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Credentials.h"
#include "Engine/Loading/DownloadFile.h"
#include "Engine/Loading/DownloadList.h"
#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/PageKind.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Platform/Core/Message.h"
#include "Prefs/Model/Pref.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

constexpr uint32 kMsgCurrentUrl = FourCC("CURL");

namespace {

// Whether res sends the browser elsewhere: any 3xx answer that names a
// location, whatever short page comes with it, and an empty answer that
// names one.
bool Redirects(const Resource* res)
{
    if (!res->location || !res->location[0])
        return false;
    return res->size == 0 || (res->status >= 300 && res->status < 400 && res->status != 304);
}

// A page whose first screen is shown before the whole of it is read (when
// it is all there at once), and the bytes that first screen is built from.
constexpr int32_t kFirstScreenThreshold = 256 * 1024;
constexpr size_t kFirstScreenBytes = 64 * 1024;

// Where the first "</script" (any case) at or after from is, or npos.
size_t ScriptEndAfter(const std::string& bytes, size_t from)
{
    for (size_t at = bytes.find("</", from); at != std::string::npos; at = bytes.find("</", at + 2))
        if (at + 8 <= bytes.size() && strncasecmp(bytes.data() + at + 2, "script", 6) == 0)
            return at;
    return std::string::npos;
}

// How much of bytes, the first part of a page, a preview can show: HTML up
// to a SCRIPT whose end has not come yet (a preview runs no scripts, so the
// ones it holds are read past; they run once, in the whole page) and up to
// the last tag that may still be arriving; text up to its last line end.
size_t PreviewCut(const std::string& bytes, bool plainText)
{
    if (plainText) {
        size_t end = bytes.rfind('\n');
        return end == std::string::npos ? 0 : end + 1;
    }
    size_t limit = bytes.size();
    for (size_t at = bytes.find('<'); at != std::string::npos && at + 7 <= bytes.size(); at = bytes.find('<', at + 1)) {
        if (strncasecmp(bytes.data() + at + 1, "script", 6) != 0)
            continue;
        size_t end = ScriptEndAfter(bytes, at + 7);
        if (end == std::string::npos) {
            limit = at;
            break;
        }
        at = end;
    }
    // A tag whose ">" has not come yet waits for it.
    size_t open = limit == 0 ? std::string::npos : bytes.rfind('<', limit - 1);
    if (open == std::string::npos)
        return limit;
    size_t close = bytes.find('>', open);
    return close != std::string::npos && close < limit ? limit : open;
}

// Whether bytes, the first part of a page, show anything: text outside
// tags (but for a TITLE's or a STYLE's), or a picture, rule, table or
// control. The page shown stays until its successor has something to show,
// so that the view is never blank in between.
bool ShowsSomething(const std::string& bytes, bool plainText)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
    if (plainText)
        return std::find_if_not(bytes.begin(), bytes.end(), blank) != bytes.end();
    static const char* const kVisibleTags[] = {"img", "hr", "table", "input", "svg", "textarea", "select", "button"};
    for (size_t at = 0; at < bytes.size();) {
        if (bytes[at] != '<') {
            if (!blank(bytes[at]))
                return true;
            at++;
            continue;
        }
        const char* name = bytes.data() + at + 1;
        const size_t left = bytes.size() - at - 1;
        for (const char* tag : kVisibleTags) {
            size_t n = std::strlen(tag);
            if (left > n && strncasecmp(name, tag, n) == 0 && !std::isalnum(static_cast<unsigned char>(name[n])))
                return true;
        }
        // The text of a title, a style sheet or a script is not drawn.
        const char* skipTo = nullptr;
        if (left > 5 && strncasecmp(name, "title", 5) == 0)
            skipTo = "</title";
        else if (left > 5 && strncasecmp(name, "style", 5) == 0)
            skipTo = "</style";
        else if (left > 6 && strncasecmp(name, "script", 6) == 0)
            skipTo = "</script";
        size_t end = bytes.find('>', at);
        if (end == std::string::npos)
            return false;
        at = end + 1;
        if (skipTo) {
            auto close = std::search(bytes.begin() + long(at), bytes.end(), skipTo, skipTo + std::strlen(skipTo),
                [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
            if (close == bytes.end())
                return false;
            at = size_t(close - bytes.begin());
        }
    }
    return false;
}

}   // namespace

HTMLFrame::HTMLFrame(BLooper* l, int w, int h) : looper(l), document(l)
{
    Resize(w, h);
    resourceGetter = std::make_unique<ResourceGetter>(looper);
    resourceGetter->Run();
}

HTMLFrame::~HTMLFrame()
{
    // No download may be posted to a worker that is going away.
    Cache::cache.ForgetResourceGetter(resourceGetter.get());
    if (resourceGetter) {
        // The worker's lock is held while it fetches: a silent server must
        // not keep the window from closing.
        resourceGetter->AbortAllFetches();
        resourceGetter->Lock();
        resourceGetter->Quit();
        resourceGetter->Unlock();
        resourceGetter.reset();
    }
    pendingUrl.reset();
    query.reset();
    // The elements go before the url they were laid out for and the
    // pictures they show.
    formatter.reset();
    document.DropPictures();
    document.url.reset();
}

// The location to ask again with credentials when res is a server's
// request for them ("401" with "WWW-Authenticate: Basic") and the window's
// dialog or --auth answers; "" otherwise. An answer the server has already
// refused is not sent again.
static std::string CredentialedLocation(const Url* url, const Resource* res, int budget)
{
    if (res->status != 401 || !res->asksBasicAuth || budget <= 0)
        return "";
    std::string user;
    std::string password;
    std::string site = url->WithoutCredentials();
    if (!Credentials::Ask(site.c_str(), res->authRealm.c_str(), &user, &password))
        return "";
    if (url->HasCredentials() && user == url->Username() && password == url->Password())
        return "";
    return url->WithCredentials(user, password);
}

void HTMLFrame::SetUrl(const char* location, Load how)
{
    if (!location || !location[0]) {
        Alert("Invalid URL (empty string)");
        return;
    }
    auto q = std::make_unique<UrlQuery>();
    q->SetUrl(location);
    SetUrl(q.release(), how);
}

void HTMLFrame::SetUrl(UrlQuery* q, Load how)
{
    std::unique_ptr<UrlQuery> taken(q);
    if (!taken)
        return;
    if (!taken->Url() || !taken->Url()[0]) {
        Alert("Invalid URL (empty string)");
        return;
    }
    Cache::cache.SetResourceGetter(resourceGetter.get());
    // The page shown with another fragment: it is only scrolled.
    if (how == kFollow && document.url && formatter && failure.empty() && taken->method == kMethodGet
        && taken->nbParams == 0 && std::strchr(taken->Url(), '#')) {
        Url target(taken.get(), document.url.get(), Url::NoLookup{});
        if (target.IsValid() && std::strcmp(target.String(), document.url->String()) == 0) {
            GoToFragment(target.Anchor());
            return;
        }
    }
    // Reading a POST's answer again means sending its form again: only
    // when the person agrees.
    if (how == kReload && shownPost && document.url && failure.empty() && taken->method == kMethodGet
        && taken->nbParams == 0) {
        Url target(taken.get(), document.url.get(), Url::NoLookup{});
        if (target.IsValid() && std::strcmp(target.String(), document.url->String()) == 0) {
            std::string shown = HistoryKey(document.url.get());
            SentForm sent = *shownPost;   // the question may outlive the page
            if (!FormAsker::AskSendAgain(shown)) {
                Message("The form was not sent again", MSG_INFO);
                return;
            }
            taken->method = kMethodPost;
            taken->postBody = sent.body;
            taken->postType = sent.type;
        }
    }
    // An answer that is no page is saved as it arrives, never parsed.
    taken->navigation = true;
    auto url = std::make_unique<Url>(taken.get(), document.url.get(), true, true);
    if (!url->IsValid()) {
        // The navigation in progress, if any, goes on untouched.
        char text[128];
        std::snprintf(text, sizeof text, "Invalid URL: %s", url->InvalidReason());
        Alert(text);
        Message(text, MSG_INFO);   // the status bar says why nothing happens
        return;
    }
    // A page read again comes back where it was.
    reloadY = how == kReload && document.url && std::strcmp(url->String(), document.url->String()) == 0
        ? DocumentScrollY()
        : -1;
    // Replaces (and releases) a navigation still pending; what it drew of
    // its page stays that page.
    bool wasWaiting = pendingUrl != nullptr;
    KeepPreview();
    firstScreenShown = false;
    query = std::move(taken);
    pendingUrl = std::move(url);
    endedUrl.clear();
    pendingPost.reset();
    if (query->method == kMethodPost)
        pendingPost = std::make_unique<SentForm>(SentForm{pendingUrl->String(), query->postBody, query->postType});
    if (!wasWaiting)
        IncResourceWaiting();
    CheckUrl();
}

void HTMLFrame::CheckUrl()
{
    if (!pendingUrl) {
        DiagOut("HTMLFrame::CheckUrl() not waiting\n");
        return;
    }
    // What was fetched for the navigation is shown whatever its freshness.
    Resource* res = pendingUrl->GetArrived();
    while (res && Redirects(res) && query->redirectBudget > 0) {
        const char* target = res->location;
        const char* current = query->Url() ? query->Url() : "";
        bool moved = std::strcmp(target, current) != 0;
        const Protocol* named = moved ? Url::ProtocolOf(target) : nullptr;
        if (named && named->id == kProtocolFile && pendingUrl->GetProtocol()->hasHost) {
            // A remote server must not make the browser open local files.
            DiagErr("HTMLFrame::CheckUrl() redirect to local file refused : %s\n", target);
            Fail(std::string("A remote page may not send the browser to a local file (") + target + ")");
            return;
        }
        query->redirectBudget--;
        // The answer to a form sent elsewhere is read with a GET (303, and
        // 301 and 302 as browsers do); 307 and 308 send the form again.
        if (query->method != kMethodGet && res->status != 307 && res->status != 308) {
            query->method = kMethodGet;
            query->params.clear();
            query->nbParams = 0;
            query->postBody.clear();
            query->postType.clear();
            pendingPost.reset();
        }
        if (moved) {
            DiagOut("HTMLFrame::CheckUrl() trying new location : %s\n", target);
            query->SetUrl(target);
        } else {
            DiagOut("HTMLFrame::CheckUrl() url empty but and no new location \n");
        }
        // The new location resolves against the URL that redirected.
        auto next = std::make_unique<Url>(query.get(), pendingUrl.get(), true, true);
        if (!next->IsValid()) {
            DiagErr("HTMLFrame::CheckUrl() invalid location : %s\n", next->InvalidReason());
            Fail(std::string("The server sent the browser to an invalid location (") + next->InvalidReason() + ")");
            return;
        }
        pendingUrl = std::move(next);
        if (pendingPost)
            pendingPost->location = pendingUrl->String();
        res = pendingUrl->GetArrived();
    }
    // A server that asks for a user name and password: the request is made
    // again with the answer as user info.
    if (std::string again = res ? CredentialedLocation(pendingUrl.get(), res, query->redirectBudget) : "";
        !again.empty()) {
        query->redirectBudget--;
        query->SetUrl(again.c_str());
        auto next = std::make_unique<Url>(query.get(), nullptr, true, true);
        if (next->IsValid()) {
            DiagOut("HTMLFrame::CheckUrl() asking again with credentials\n");
            pendingUrl = std::move(next);
            endedUrl.clear();
            CheckUrl();
            return;
        }
    }
    std::string why;
    if (!res) {
        if (endedUrl != pendingUrl->String()) {
            DiagOut("HTMLFrame::CheckUrl() waiting but not avail\n");
            return;
        }
        why = endedReason.empty() ? WhyNothingCame(pendingUrl.get()) : endedReason;
    } else if (Redirects(res)) {
        why = "The server sent the browser elsewhere too many times (a redirect loop)";
    } else {
        why = WhyNotAPage(res, pendingUrl.get());
    }
    if (!why.empty()) {
        Fail(why);
        return;
    }
    if (ShowFirstScreen(res))
        return;
    DiagOut("HTMLFrame::CheckUrl() success\n");
    std::unique_ptr<SentForm> post = std::move(pendingPost);
    SetToUrl(pendingUrl.release());
    if (post && document.url && post->location == document.url->String())
        shownPost = std::move(post);
    DecResourceWaiting();
    query.reset();
}

void HTMLFrame::DownloadEnded(const char* url, const char* reason)
{
    if (pendingUrl && url && std::strcmp(url, pendingUrl->String()) == 0) {
        if (reason && std::strcmp(reason, kFetchStopped) == 0 && !pendingUrl->GetArrived()) {
            // The exchange an earlier Stop abandoned, while the same location
            // was asked for again: it is fetched anew.
            pendingUrl = std::make_unique<Url>(query.get(), pendingUrl.get(), true, true);
            endedUrl.clear();
            return;
        }
        endedUrl = url;
        endedReason = reason ? reason : "";
    }
    CheckUrl();
}

void HTMLFrame::Fail(const std::string& reason)
{
    std::unique_ptr<Url> failed = std::move(pendingUrl);
    query.reset();
    pendingPost.reset();
    endedUrl.clear();
    reloadY = -1;
    ShowFailure(std::move(failed), reason, kRecordInHistory);
    DecResourceWaiting();
}

void HTMLFrame::ShowFailure(std::unique_ptr<Url> url, const std::string& reason, Record record)
{
    std::string location = HistoryKey(url.get());
    std::string text = "Could not load " + location + ": " + reason;
    DiagErr("%s\n", text.c_str());
    // The page is the Url's own, never the cache's: the location is fetched
    // again when asked for again.
    Resource* page = MakeFailurePage(location.c_str(), reason.c_str());
    if (page == nullptr) {
        failure = reason;
        Message(text.c_str(), MSG_INFO);
        return;
    }
    url->SetResource(page);
    if (record == kRecordInHistory)
        SetToUrl(url.release());
    else
        ModifyUrl(url.release());
    failure = reason;
    Message(text.c_str(), MSG_INFO);
}

void HTMLFrame::SetToUrl(Url* u)
{
    std::unique_ptr<Url> url(u);
    if (!url)
        return;
    // A preview is no page of the history: the page it replaced was
    // remembered when it came.
    if (!previewShown)
        RememberPage();
    StrRef shown(HistoryKey(url.get()).c_str());
    int y = reloadY;
    reloadY = -1;
    if (Show(std::move(url), y))
        History::history.Add(&shown);
    shown.Free();
}

void HTMLFrame::ModifyUrl(Url* u)
{
    std::unique_ptr<Url> url(u);
    // The page shown, built again (new fonts): it keeps its fragment and
    // where it was scrolled.
    if (url && document.url && failure.empty() && std::strcmp(url->String(), document.url->String()) == 0) {
        if (previewShown) {
            // A preview is built again from what has come by the next look
            // (with the fonts and style sheets now at hand).
            previewBytes = 0;
            nextPreview = std::chrono::steady_clock::time_point();
            return;
        }
        if (!url->Anchor()[0])
            url->anchor = document.url->anchor;
        // What was typed into its forms stays, and so does what it answers.
        std::vector<ControlState> controls = formatter ? formatter->FormState() : std::vector<ControlState>();
        std::unique_ptr<SentForm> post = std::move(shownPost);
        if (Show(std::move(url), DocumentScrollY())) {
            formatter->RestoreFormState(controls);
            shownPost = std::move(post);
        }
        return;
    }
    Show(std::move(url));
}

bool HTMLFrame::Show(std::unique_ptr<Url> url, int y)
{
    if (!url)
        return false;
    Cache::cache.SetResourceGetter(resourceGetter.get());
    Resource* res = url->GetIfAvail();
    if (!res)
        return false;   // the page stays; the rejected url is released
    // The type decides what the resource becomes: only HTML is parsed as a
    // page (and runs scripts); what is no page is saved, and the page shown
    // stays.
    const Protocol* protocol = url->GetProtocol();
    const PageKind kind = KindOfResource(res, protocol && protocol->id == kProtocolFile);
    if (kind == PageKind::kDownload) {
        Download(url.get(), res);
        return false;
    }

    // The whole page takes its preview's place where the preview was
    // left, unless the preview never reached where the page goes.
    const bool previewed = previewShown && document.url && std::strcmp(document.url->String(), url->String()) == 0;
    if (previewed && !scrollTarget.pending)
        y = DocumentScrollY();
    else if (previewed)
        y = previewY;
    ScrollTarget target = y >= 0 ? ScrollTarget{true, "", y} : ScrollTarget{true, url->Anchor(), 0};
    Build(std::move(url), res, kind, target);
    PostCurrentUrl();
    NewDocumentLoaded();
    incompleteShown = !res->complete;
    if (!res->complete) {
        // Shown as far as it came, and said so.
        std::string text = "Incomplete: only " + std::to_string(res->size) + " bytes of "
            + HistoryKey(document.url.get()) + " arrived";
        DiagErr("%s\n", text.c_str());
        Message(text.c_str(), MSG_INFO);
    }
    return true;
}

void HTMLFrame::Build(std::unique_ptr<Url> url, Resource* res, PageKind kind, const ScrollTarget& target)
{
    formatter.reset();
    // The old page's pictures go after its elements, which show them; the
    // new page's may bring as much as the old one's could.
    document.DropPictures();
    if (resourceGetter)
        resourceGetter->NewPage();
    document.url = std::move(url);
    shownPost.reset();   // the caller says when the page answers a POST
    shownCount++;
    document.title = nullptr;
    document.linkCount = 0;
    // A failure's words go with its page.
    if (!failure.empty())
        ClearStatus();
    failure.clear();
    scrollTarget = target;
    previewShown = false;
    hoverText.clear();
    formatter = std::make_unique<DocFormater>();

    static const char* const kKnownTypes[] = {"text/html", "text/plain", "image/gif", "image/jpg"};
    const char* type = res->mimeType ? res->mimeType : "notype";
    bool known = false;
    for (const char* k : kKnownTypes)
        if (std::strcmp(type, k) == 0)
            known = true;
    if (known)
        DiagOut("%s is a known mimetype\n", type);
    else
        DiagErr("mimetype = %s is unknown\n", type);

    // An encoding chosen from the menu holds for its page only.
    const char* shown = document.url->String() ? document.url->String() : "";
    if (encodingChoice >= 0 && choiceUrl != shown)
        encodingChoice = -1;
    formatter->SetChosenEncoding(encodingChoice);
    formatter->SetPlainText(kind == PageKind::kText);
    formatter->SetRunsScripts(!buildingPreview);
    formatter->SetOwnPage(kind == PageKind::kPicture);
    document.pictureAlone = kind == PageKind::kPicture ? Document::PictureAlone::kFitted : Document::PictureAlone::kNo;

    DiagOut("HTMLFrame::ModifyUrl() : parse_html\n");
    if (kind == PageKind::kPicture) {
        // A picture is shown alone on a page of its own.
        if (Resource* page = MakePicturePage(document.url->String())) {
            page->Acquire();
            formatter->parse_html(page);
            page->Release();
        }
    } else {
        formatter->parse_html(res);
    }
    // The fonts follow the page's encoding (Japanese pages get the
    // Japanese fonts); measuring comes next.
    SetSourceEncoding(formatter->Encoding());
    // The page starts on the view's own background; its BODY may set another.
    SetFrameColor(nullptr);
    formatter->AttachToFrame(this);
    DiagOut("HTMLFrame::ModifyUrl() : Refresh\n");
    Refresh();
}

void HTMLFrame::Download(const Url* url, Resource* res)
{
    // The worker saved it as it arrived; a resource at hand (the cache, a
    // local file, a data: URL) is saved now.
    int32_t id = res->downloadId;
    std::string why;
    if (id == 0)
        id = SaveAsDownload(res, url, looper, &why);
    DownloadEntry entry;
    std::string text = id != 0 && DownloadList::Default.Find(id, &entry)
        ? DownloadStatusText(entry)
        : "Could not save " + url->Shown() + ": " + why;
    Message(text.c_str(), MSG_INFO);
}

void HTMLFrame::PostCurrentUrl()
{
    if (!looper || !document.url)
        return;
    BMessage message(kMsgCurrentUrl);
    message.AddString("URL", HistoryKey(document.url.get()).c_str());
    if (looper->PostMessage(&message) != B_OK)
        DiagErr("HTMLFrame::ModifyUrl() cannot tell the window the new URL\n");
}

std::string HTMLFrame::HistoryKey(const Url* url)
{
    // With the fragment, without the password.
    return url->Shown();
}

void HTMLFrame::RememberScroll()
{
    if (document.url)
        History::history.RememberScroll(HistoryKey(document.url.get()).c_str(), DocumentScrollY());
}

void HTMLFrame::RememberPage()
{
    RememberScroll();
    if (!document.url)
        return;
    std::shared_ptr<PageState> state;
    if (formatter) {
        std::vector<ControlState> controls = formatter->FormState();
        if (!controls.empty()) {
            state = std::make_shared<PageState>();
            state->controls = std::move(controls);
        }
    }
    if (shownPost && failure.empty()) {
        if (!state)
            state = std::make_shared<PageState>();
        state->posted = true;
        state->sent = *shownPost;
        state->KeepAnswer(document.url->GetResource());
    }
    History::history.RememberState(HistoryKey(document.url.get()).c_str(), std::move(state));
}

void HTMLFrame::GoToFragment(const char* anchor)
{
    if (pendingUrl) {
        // A click on the page shown wins over a page still on its way (and
        // a preview shown becomes that page).
        KeepPreview();
        pendingUrl.reset();
        query.reset();
        DecResourceWaiting();
    }
    RememberScroll();
    document.url->anchor = anchor ? anchor : "";
    StrRef shown(HistoryKey(document.url.get()).c_str());
    History::history.Add(&shown);
    shown.Free();
    PostCurrentUrl();
    scrollTarget.pending = true;
    scrollTarget.anchor = document.url->anchor;
    // A fragment the page does not hold leaves it where it is; "#" alone
    // goes to the top.
    scrollTarget.y = scrollTarget.anchor.empty() ? 0 : DocumentScrollY();
    ApplyScrollTarget();
}

void HTMLFrame::RestyleNeeded()
{
    if (looper != nullptr)
        looper->PostMessage(kMsgStylesArrived);
}

void HTMLFrame::DocumentLaidOut() { ApplyScrollTarget(); }

void HTMLFrame::ApplyScrollTarget()
{
    if (!scrollTarget.pending || !formatter || !formatter->IsFormatted())
        return;
    int y = scrollTarget.y;
    bool found = !scrollTarget.anchor.empty() && formatter->FindAnchor(scrollTarget.anchor.c_str(), &y);
    // A preview goes to the fragment once it has come; a place further down
    // waits for the whole page.
    if (previewShown && !found)
        return;
    scrollTarget.pending = false;
    ScrollDocumentTo(y);
}

void HTMLFrame::ChooseEncoding(uint32_t encoding)
{
    encodingChoice = int32_t(encoding);
    choiceUrl = document.url && document.url->String() ? document.url->String() : "";
}

bool HTMLFrame::Select(int x, int y, Action action, unsigned modifiers)
{
    auto q = std::make_unique<UrlQuery>();
    if (!formatter)
        return false;
    // A picture shown alone: a click shows it at its full size, the next
    // one fitted again.
    if (document.pictureAlone != Document::PictureAlone::kNo) {
        if (action != ACTION_CLICK)
            return false;
        document.pictureAlone = document.pictureAlone == Document::PictureAlone::kFitted
            ? Document::PictureAlone::kFullSize
            : Document::PictureAlone::kFitted;
        Refresh();
        return true;
    }
    bool r = formatter->Select(x, y, action, q.get(), modifiers);
    AskForFile();
    // A link's text stays in the status bar only while the pointer is on it.
    if (action == ACTION_MOVE) {
        if (r && q->Url()) {
            hoverText = DocFormater::LinkText(q.get(), document.url.get());
        } else if (!hoverText.empty()) {
            ClearStatus(hoverText.c_str());
            hoverText.clear();
        }
    }
    const char* target = q->Url();
    if (action == ACTION_CLICK && r && target && target[0]) {
        Follow(std::move(q));
        return true;
    }
    return r;
}

void HTMLFrame::Follow(std::unique_ptr<UrlQuery> q)
{
    // A page from the network must not open local files, by a link or a
    // form any more than by a redirect or a picture.
    const Protocol* named = Url::ProtocolOf(q->Url());
    const Url* shown = document.url.get();
    if (named && named->id == kProtocolFile && shown && shown->GetProtocol() && shown->GetProtocol()->hasHost) {
        std::string refused = std::string("A remote page may not open the local file ") + q->Url();
        DiagErr("HTMLFrame: %s\n", refused.c_str());
        Message(refused.c_str(), MSG_INFO);
        return;
    }
    // A scheme the browser does not fetch goes to the desktop, which has a
    // program for it (mail, telephone, news), and nothing is loaded.
    Url target(q.get(), shown, Url::NoLookup{});
    if (target.IsValid() && target.GetProtocol() && !target.GetProtocol()->getter) {
        std::string location = target.Shown();
        std::string line = "Opening " + location + " with the desktop (this browser does not fetch " + target.Scheme()
            + " locations)";
        DiagErr("HTMLFrame: %s\n", line.c_str());
        Message(line.c_str(), MSG_INFO);
        OpenExternally(location.c_str());
        return;
    }
    if (!MaySend(q.get())) {
        Message("The form was not sent", MSG_INFO);
        return;
    }
    char text[79];
    std::snprintf(text, sizeof text, "New URL selected : %s (name=%s)", q->Url(), q->name ? q->name : "none");
    Message(text, MSG_INFO);
    SetUrl(q.release());
}

bool HTMLFrame::MaySend(const UrlQuery* q)
{
    // Only forms are asked about, and only over plain http.
    if (q->method != kMethodFormGet && q->method != kMethodPost)
        return true;
    Url target(q, document.url.get(), Url::NoLookup{});
    if (!target.IsValid() || !target.GetProtocol() || target.GetProtocol()->id != kProtocolHttp)
        return true;
    switch (Pref::Default.UnsecureFormWarning()) {
    case kFormWarnNever: return true;
    case kFormWarnMultiLine:
        if (!q->multiLine)
            return true;
        break;
    default: break;
    }
    return FormAsker::AskSendUnsecure(target.Shown());
}

void HTMLFrame::AskForFile()
{
    std::string field;
    if (!formatter || !formatter->TakeFileRequest(&field))
        return;
    unsigned asked = shownCount;
    std::string path;
    if (FormAsker::AskFile(field, &path) && formatter && shownCount == asked) {
        formatter->ChosenFile(path);
        Redraw();
    }
}

bool HTMLFrame::TakesKey(PageKey key, unsigned modifiers) const
{
    return formatter && formatter->TakesKey(key, modifiers);
}

bool HTMLFrame::KeyDown(PageKey key, const char* text, unsigned modifiers)
{
    if (!formatter)
        return false;
    auto q = std::make_unique<UrlQuery>();
    std::string copied;
    DocFormater::KeyResult result = formatter->KeyDown(key, text, q.get(), modifiers, &copied);
    if (!copied.empty())
        CopyText(copied);
    AskForFile();
    switch (result) {
    case DocFormater::KeyResult::kIgnored:
        return false;
    case DocFormater::KeyResult::kUsed:
        return true;
    case DocFormater::KeyResult::kSubmit:
        if (q->Url() && q->Url()[0]) {
            Follow(std::move(q));
            return true;
        }
        break;
    case DocFormater::KeyResult::kChanged:
        break;
    }
    Redraw();
    return true;
}

bool HTMLFrame::OpenWindow(const char* url)
{
    DiagErr("HTMLFrame::OpenWindow: this frame opens no windows (%s)\n", url ? url : "(null)");
    return false;
}

bool HTMLFrame::OpenExternally(const char* url)
{
    DiagErr("HTMLFrame::OpenExternally: this frame hands nothing to the desktop (%s)\n", url ? url : "(null)");
    return false;
}

void HTMLFrame::Back() { Step(false); }

void HTMLFrame::Forward() { Step(true); }

void HTMLFrame::Step(bool forward)
{
    if (forward ? !History::history.HasForward() : !History::history.HasBack())
        return;
    RememberPage();
    UrlQuery q;
    q.SetUrl(forward ? History::history.Forward() : History::history.Back());
    int y = History::history.CursorScroll();
    // Another fragment of the page shown: only the position changes.
    Url target(&q, nullptr, Url::NoLookup{});
    if (document.url && formatter && failure.empty() && target.IsValid()
        && std::strcmp(target.String(), document.url->String()) == 0) {
        document.url->anchor = target.Anchor();
        PostCurrentUrl();
        scrollTarget = ScrollTarget{true, "", y};
        ApplyScrollTarget();
        return;
    }
    std::shared_ptr<PageState> state = History::history.CursorState();
    std::unique_ptr<Url> url;
    if (state && state->posted && state->answer) {
        // The answer to a form is shown as it came: going back never sends
        // the form again.
        url = std::make_unique<Url>(&q, nullptr, Url::NoLookup{});
        url->SetResource(state->answer);
    } else {
        // A page not at hand is fetched now, on this thread.
        TakeGetterReason();
        FetchAbort::Scope abortable(&stepAbort);
        url = std::make_unique<Url>(&q, nullptr, false, false);
    }
    Resource* res = url->GetIfAvail();
    std::string why = res ? WhyNotAPage(res, url.get()) : TakeGetterReason();
    if (!res && why.empty())
        why = WhyNothingCame(url.get());
    if (why.empty()) {
        if (Show(std::move(url), y) && state) {
            formatter->RestoreFormState(state->controls);
            if (state->posted)
                shownPost = std::make_unique<SentForm>(state->sent);
        }
    } else if (url->IsValid()) {
        ShowFailure(std::move(url), why, kNotRecorded);
    }
}

bool HTMLFrame::Stop()
{
    // The worker lets go of its exchange at once, so the next request does
    // not wait behind a silent server.
    if (resourceGetter)
        resourceGetter->AbortFetch();
    if (!pendingUrl)
        return false;
    // What came is the page shown now, and the window names it.
    if (KeepPreview())
        PostCurrentUrl();
    firstScreenShown = false;
    pendingUrl.reset();
    query.reset();
    pendingPost.reset();
    endedUrl.clear();
    DecResourceWaiting();
    return true;
}

bool HTMLFrame::KeepPreview()
{
    if (!previewShown || !document.url)
        return false;
    previewShown = false;
    scrollTarget.pending = false;
    incompleteShown = true;
    StrRef shown(HistoryKey(document.url.get()).c_str());
    History::history.Add(&shown);
    shown.Free();
    return true;
}

void HTMLFrame::FollowArrival()
{
    if (!pendingUrl || !resourceGetter)
        return;
    const PageArrival& arrival = resourceGetter->Arrival();
    PageArrival::Look look = arrival.Read();
    // A download says how far it came itself.
    if (look.url != pendingUrl->String() || look.download)
        return;
    std::string text = ArrivalText(look);
    if (!text.empty())
        Message(text.c_str(), MSG_INFO);
    // Only the body of an answer that is a page to show; a request for
    // credentials is asked again, a redirect followed.
    if (!look.headKnown || look.redirect || look.status == 401 || look.step == PageArrival::Step::kEnded || look.kept == 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (look.generation != bodyGeneration) {
        bodyGeneration = look.generation;
        bodySince = now;
    }
    if (look.generation == previewGeneration && look.kept <= previewBytes)
        return;
    if (now < nextPreview)
        return;
    // No preview that would still be building when the last byte comes: it
    // would only make the whole page later.
    if (previewShown && look.expected > 0 && previewBytes > 0 && now > bodySince) {
        const double seconds = std::chrono::duration<double>(now - bodySince).count();
        const double rate = double(look.received) / seconds;
        const double left = rate > 0 ? double(look.expected - look.received) / rate : 1e9;
        if (previewCost * double(look.kept) / double(previewBytes) > left)
            return;
    }
    std::string bytes;
    arrival.Bytes(0, look.kept, &bytes);
    const PageKind kind = KindOfAnswer(look.mimeType.empty() ? nullptr : look.mimeType.c_str(),
        look.charset.empty() ? nullptr : look.charset.c_str(), look.disposition.empty() ? nullptr : look.disposition.c_str(),
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (kind != PageKind::kHtml && kind != PageKind::kText)
        return;
    size_t cut = PreviewCut(bytes, kind == PageKind::kText);
    if (cut == 0 || (look.generation == previewGeneration && cut <= previewBytes))
        return;
    bytes.resize(cut);
    if (!previewShown && !ShowsSomething(bytes, kind == PageKind::kText))
        return;
    ShowPreview(bytes, look, kind);
    // Building the preview costs a part of the time until the next.
    const auto cost = std::chrono::steady_clock::now() - now;
    previewCost = std::chrono::duration<double>(cost).count();
    nextPreview = now + std::max<std::chrono::steady_clock::duration>(kPreviewPeriod, cost * kPreviewShare);
}

void HTMLFrame::ShowPreview(const std::string& bytes, const PageArrival::Look& head, PageKind kind)
{
    MemoryResource* res = MemoryResource::Holding(bytes, head.mimeType.empty() ? nullptr : head.mimeType.c_str());
    if (res == nullptr)
        return;
    res->SetCharset(head.charset.empty() ? nullptr : head.charset.c_str());
    res->status = head.status;
    res->ok = head.status == 200;
    res->complete = false;
    ShowPreview(res, kind, head.generation);
}

void HTMLFrame::ShowPreview(Resource* res, PageKind kind, uint64_t generation)
{
    UrlQuery q;
    q.SetUrl(pendingUrl->String());
    auto url = std::make_unique<Url>(&q, nullptr, Url::NoLookup{});
    url->anchor = pendingUrl->anchor;
    url->SetResource(res);   // the preview's own, never the cache's
    ScrollTarget target;
    if (!previewShown) {
        // The page left keeps its place and fields for Back.
        RememberPage();
        previewY = reloadY;
        target = reloadY >= 0 ? ScrollTarget{true, "", reloadY} : ScrollTarget{true, pendingUrl->Anchor(), 0};
        ScrollDocumentTo(0);
    } else {
        // Where the last preview was left, or still on the way to its place.
        target = scrollTarget.pending ? scrollTarget : ScrollTarget{true, "", DocumentScrollY()};
    }
    const size_t size = size_t(res->size);
    buildingPreview = true;
    Build(std::move(url), res, kind, target);
    buildingPreview = false;
    previewShown = true;
    previewBytes = size;
    previewGeneration = generation;
    NewDocumentLoaded();
    // Laid out and drawn now: the next preview waits in proportion to what
    // this one cost.
    formatter->Drain();
    PaintNow();
}

bool HTMLFrame::ShowFirstScreen(Resource* res)
{
    if (firstScreenShown || previewShown || res->size <= kFirstScreenThreshold || !looper)
        return false;
    const Protocol* protocol = pendingUrl->GetProtocol();
    const PageKind kind = KindOfResource(res, protocol && protocol->id == kProtocolFile);
    if (kind != PageKind::kHtml && kind != PageKind::kText)
        return false;
    std::string bytes(kFirstScreenBytes, '\0');
    size_t got = 0;
    if (res->Open()) {
        while (got < bytes.size()) {
            int n = res->ReadChar(&bytes[got], bytes.size() - got);
            if (n <= 0)
                break;
            got += size_t(n);
        }
        res->Close();
    }
    bytes.resize(PreviewCut(bytes.substr(0, got), kind == PageKind::kText));
    if (!ShowsSomething(bytes, kind == PageKind::kText))
        return false;
    firstScreenShown = true;
    PageArrival::Look head;
    head.mimeType = res->mimeType ? res->mimeType : "";
    head.charset = res->charset ? res->charset : "";
    head.status = res->status;
    head.generation = previewGeneration;
    ShowPreview(bytes, head, kind);
    // The whole page is built once the first screen is painted.
    if (looper->PostMessage(kMsgShowWholePage) != B_OK)
        return false;
    return true;
}
