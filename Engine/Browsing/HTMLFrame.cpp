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

#include <cstdio>
#include <cstring>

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
    // Replaces (and releases) a navigation still pending.
    bool wasWaiting = pendingUrl != nullptr;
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
    url->SetResource(MakeFailurePage(location.c_str(), reason.c_str()));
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
    failure.clear();
    scrollTarget = y >= 0 ? ScrollTarget{true, "", y} : ScrollTarget{true, document.url->Anchor(), 0};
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
    formatter->SetOwnPage(kind == PageKind::kPicture);
    document.pictureAlone = kind == PageKind::kPicture ? Document::PictureAlone::kFitted : Document::PictureAlone::kNo;

    DiagOut("HTMLFrame::ModifyUrl() : parse_html\n");
    if (kind == PageKind::kPicture) {
        // A picture is shown alone on a page of its own.
        Resource* page = MakePicturePage(document.url->String());
        page->Acquire();
        formatter->parse_html(page);
        page->Release();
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
    PostCurrentUrl();
    NewDocumentLoaded();
    if (!res->complete) {
        // Shown as far as it came, and said so.
        std::string text = "Incomplete: only " + std::to_string(res->size) + " bytes of "
            + HistoryKey(document.url.get()) + " arrived";
        DiagErr("%s\n", text.c_str());
        Message(text.c_str(), MSG_INFO);
    }
    return true;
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
        // A click on the page shown wins over a page still on its way.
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
    scrollTarget.pending = false;
    int y = scrollTarget.y;
    if (!scrollTarget.anchor.empty())
        formatter->FindAnchor(scrollTarget.anchor.c_str(), &y);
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

void HTMLFrame::Stop()
{
    // The worker lets go of its exchange at once, so the next request does
    // not wait behind a silent server.
    if (resourceGetter)
        resourceGetter->AbortFetch();
    if (!pendingUrl)
        return;
    pendingUrl.reset();
    query.reset();
    pendingPost.reset();
    endedUrl.clear();
    DecResourceWaiting();
}
