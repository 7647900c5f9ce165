#include "Engine/Browsing/HTMLFrame.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/History.h"
#include "Engine/Html/DocFormater.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/Message.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

constexpr uint32 kMsgCurrentUrl = FourCC("CURL");

namespace {

// A text/plain resource, or a local file named *.txt (files carry no type),
// is shown as preformatted text.
bool IsPlainText(const char* type, const char* file)
{
    if (strcasecmp(type, "text/plain") == 0)
        return true;
    size_t n = file ? std::strlen(file) : 0;
    return std::strcmp(type, "notype") == 0 && n > 4 && strcasecmp(file + n - 4, ".txt") == 0;
}

}   // namespace

HTMLFrame::HTMLFrame(BLooper* l, int w, int h) : looper(l)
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

void HTMLFrame::Resize(int w, int h)
{
    width = w;
    height = h;
}

void HTMLFrame::SetUrl(const char* location)
{
    if (!location || !location[0]) {
        Alert("Invalid URL (empty string)");
        return;
    }
    auto q = std::make_unique<UrlQuery>();
    q->SetUrl(location);
    SetUrl(q.release());
}

void HTMLFrame::SetUrl(UrlQuery* q)
{
    std::unique_ptr<UrlQuery> taken(q);
    if (!taken)
        return;
    if (!taken->Url() || !taken->Url()[0]) {
        Alert("Invalid URL (empty string)");
        return;
    }
    Cache::cache.SetResourceGetter(resourceGetter.get());
    auto url = std::make_unique<Url>(taken.get(), document.url.get(), true, true);
    if (!url->IsValid()) {
        // The navigation in progress, if any, goes on untouched.
        char text[128];
        std::snprintf(text, sizeof text, "Invalid URL: %s", url->InvalidReason());
        Alert(text);
        return;
    }
    // Replaces (and releases) a navigation still pending.
    query = std::move(taken);
    pendingUrl = std::move(url);
    IncResourceWaiting();
    CheckUrl();
}

void HTMLFrame::CheckUrl()
{
    if (!pendingUrl) {
        DiagOut("HTMLFrame::CheckUrl() not waiting\n");
        return;
    }
    Resource* res = pendingUrl->GetIfAvail();
    while (res && res->size == 0 && query->redirectBudget > 0 && pendingUrl) {
        const char* target = res->location;
        const char* current = query->Url() ? query->Url() : "";
        bool moved = target && std::strcmp(target, current) != 0;
        const Protocol* named = moved ? Url::ProtocolOf(target) : nullptr;
        if (named && named->id == kProtocolFile && pendingUrl->GetProtocol()->hasHost) {
            // A remote server must not make the browser open local files.
            DiagErr("HTMLFrame::CheckUrl() redirect to local file refused : %s\n", target);
            break;
        }
        std::unique_ptr<Url> old = std::move(pendingUrl);
        query->redirectBudget--;
        if (moved) {
            DiagOut("HTMLFrame::CheckUrl() trying new location : %s\n", target);
            query->SetUrl(target);
        } else {
            DiagOut("HTMLFrame::CheckUrl() url empty but and no new location \n");
        }
        pendingUrl = std::make_unique<Url>(query.get(), old.get(), true, true);
        if (!pendingUrl->IsValid()) {
            DiagErr("HTMLFrame::CheckUrl() invalid location : %s\n", pendingUrl->InvalidReason());
            res = nullptr;
            break;
        }
        res = pendingUrl->GetIfAvail();
    }
    if (res && res->size != 0) {
        DiagOut("HTMLFrame::CheckUrl() success\n");
        SetToUrl(pendingUrl.release());
        DecResourceWaiting();
        query.reset();
        return;
    }
    DiagOut("HTMLFrame::CheckUrl() waiting but not avail\n");
}

void HTMLFrame::SetToUrl(Url* u)
{
    std::unique_ptr<Url> url(u);
    if (!url)
        return;
    StrRef shown;
    url->ToStrRef(&shown);
    if (Show(std::move(url)))
        History::history.Add(&shown);
}

void HTMLFrame::ModifyUrl(Url* u) { Show(std::unique_ptr<Url>(u)); }

bool HTMLFrame::Show(std::unique_ptr<Url> url)
{
    if (!url)
        return false;
    Cache::cache.SetResourceGetter(resourceGetter.get());
    Resource* res = url->GetIfAvail();
    if (!res)
        return false;   // the page stays; the rejected url is released

    formatter.reset();
    // The old page's pictures go after its elements, which show them.
    document.DropPictures();
    document.url = std::move(url);
    document.title = nullptr;
    document.linkCount = 0;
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
    formatter->chosenEncoding = encodingChoice;
    formatter->plainText = IsPlainText(type, document.url->File());

    DiagOut("HTMLFrame::ModifyUrl() : parse_html\n");
    formatter->parse_html(res);
    // The fonts follow the page's encoding (Japanese pages get the
    // Japanese fonts); measuring comes next.
    SetSourceEncoding(formatter->encoding);
    // The page starts on the view's own background; its BODY may set another.
    SetFrameColor(nullptr);
    formatter->AttachToFrame(this);
    DiagOut("HTMLFrame::ModifyUrl() : Refresh\n");
    Refresh();

    if (looper) {
        BMessage message(kMsgCurrentUrl);
        message.AddString("URL", document.url->String());
        if (looper->PostMessage(&message) != B_OK)
            DiagErr("HTMLFrame::ModifyUrl() cannot tell the window the new URL\n");
    }
    NewDocumentLoaded();
    return true;
}

void HTMLFrame::ChooseEncoding(uint32_t encoding)
{
    encodingChoice = int32_t(encoding);
    choiceUrl = document.url && document.url->String() ? document.url->String() : "";
}

bool HTMLFrame::Select(int x, int y, Action action)
{
    auto q = std::make_unique<UrlQuery>();
    if (!formatter)
        return false;
    bool r = formatter->Select(x, y, action, q.get());
    const char* target = q->Url();
    if (action == ACTION_CLICK && r && target && target[0]) {
        Follow(std::move(q));
        return true;
    }
    return r;
}

void HTMLFrame::Follow(std::unique_ptr<UrlQuery> q)
{
    char text[79];
    std::snprintf(text, sizeof text, "New URL selected : %s (name=%s)", q->Url(), q->name ? q->name : "none");
    Message(text, MSG_INFO);
    SetUrl(q.release());
}

bool HTMLFrame::KeyDown(PageKey key, const char* text)
{
    if (!formatter)
        return false;
    auto q = std::make_unique<UrlQuery>();
    switch (formatter->KeyDown(key, text, q.get())) {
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

void HTMLFrame::Back()
{
    if (!History::history.HasBack())
        return;
    UrlQuery q;
    q.SetUrl(History::history.Back());
    ModifyUrl(new Url(&q, nullptr, false, false));
}

void HTMLFrame::Forward()
{
    if (!History::history.HasForward())
        return;
    UrlQuery q;
    q.SetUrl(History::history.Forward());
    ModifyUrl(new Url(&q, nullptr, false, false));
}

void HTMLFrame::Stop()
{
    if (!pendingUrl)
        return;
    pendingUrl.reset();
    query.reset();
    DecResourceWaiting();
}
