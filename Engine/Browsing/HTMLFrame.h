#pragma once

// HTMLFrame: the seam between the engine and the window system. Towards the
// interface it navigates (takes a location, waits for its resource,
// follows redirects within a budget, creates the page's formatter, records
// the page in the history and tells its window; a navigation that brings
// no page ends on a generated page saying why). Towards the page it shows
// it is the DocumentHost of the page's formatter: the DrawingSurface the
// elements measure and draw on (the page view implements its pure virtual
// operations), the Document they fill in, and the sink of the page's
// notices. Elements and formatter never see its navigation.
//
// Thread: everything runs on the thread of the window that owns the frame.

#include "Engine/Forward.h"
#include "Engine/Layout/Document.h"
#include "Engine/Layout/DrawingSurface.h"
#include "Engine/Layout/PageKey.h"
#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/PageArrival.h"
#include "Engine/Reader/DocumentHost.h"
#include "Platform/Core/SupportDefs.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class DocFormater;
enum class PageKind;
struct SentForm;

// Posted by a frame to its window when it has drawn the first screen of a
// page that was all there at once: the window's CheckUrl then builds the
// whole page, after the first screen has been painted.
constexpr uint32 kMsgShowWholePage = FourCC("SHWP");

class HTMLFrame : public DocumentHost, public DrawingSurface {
public:
    // Stores looper (not owned), sizes the frame, creates and starts the
    // frame's download worker.
    HTMLFrame(BLooper* looper, int width, int height);
    // Quits the worker (under its lock), destroys the document's url, the
    // formatter and the document.
    ~HTMLFrame() override;

    virtual void Redraw() = 0;
    virtual void Refresh() = 0;
    virtual void NewDocumentLoaded() = 0;
    virtual void IncResourceWaiting() = 0;
    virtual void DecResourceWaiting() = 0;
    virtual uint32_t SourceEncoding() = 0;
    virtual void SetSourceEncoding(uint32_t encoding) = 0;
    // The visible area's top in document pixels, and moving it there (the
    // view clamps y to the document). A frame that does not scroll keeps
    // these defaults.
    virtual int DocumentScrollY() { return 0; }
    virtual void ScrollDocumentTo(int y) { (void)y; }
    // Empties the status bar; with onlyIf, only while it shows that text
    // (the hover text of a link the pointer has left). A frame without a
    // status bar does nothing.
    virtual void ClearStatus(const char* onlyIf = nullptr) { (void)onlyIf; }
    // Draws what the view shows now, rather than at the next turn of its
    // event loop (a preview: the person sees it before the rest is read).
    virtual void PaintNow() {}
    // Opens a new browser window on the absolute location url (a page's
    // script asked for it). A frame without windows says so and refuses.
    bool OpenWindow(const char* url) override;
    // Hands the absolute location url, of a scheme the browser does not
    // fetch (mailto:, tel:, news:, ...), to the desktop's program for it; a
    // link or form chose it and the status bar has said so. A frame without
    // a desktop says so and refuses.
    virtual bool OpenExternally(const char* url);

    // Navigation. kFollow: a location naming the page shown with a fragment
    // only scrolls it; kReload fetches it all the same (Reload, a change of
    // encoding).
    enum Load { kFollow, kReload };
    void SetUrl(const char* location, Load how = kFollow);
    void SetUrl(UrlQuery* query, Load how = kFollow);   // takes the query over
    void CheckUrl();
    // The download worker has finished fetching url (its 'ULDD' notice);
    // reason says why nothing came, when nothing did. Then CheckUrl.
    void DownloadEnded(const char* url, const char* reason);
    void SetToUrl(Url* url);        // takes the url over
    void ModifyUrl(Url* url);       // takes the url over
    // A click or pointer move at document point x, y (modifiers: the
    // PageKeyModifier bits held); a click that leads somewhere is followed.
    bool Select(int x, int y, Action action, unsigned modifiers = 0);
    // A key for the page: the focused control takes its keys (a field
    // edits its text, a list moves its choice), Tab and Shift+Tab move the
    // focus between controls and links, Return submits the field's form
    // or follows the focused link. True when the page used the key (it is
    // then redrawn or left). What Copy and Cut take goes to CopyText.
    bool KeyDown(PageKey key, const char* text = nullptr, unsigned modifiers = 0);
    // Whether the page takes key now (a focused field's Ctrl+Left), so the
    // window's shortcuts must leave it alone.
    bool TakesKey(PageKey key, unsigned modifiers) const;
    // Text a field's Copy or Cut took, for the clipboard. A frame without
    // one drops it.
    virtual void CopyText(const std::string& text) { (void)text; }
    // The POST the page shown answers, or null.
    const SentForm* ShownPost() const { return shownPost.get(); }
    // Steps through the history; the page comes back where it was scrolled.
    void Back();
    void Forward();
    // Abandons the pending navigation, if any, and the exchange the worker
    // has in flight (the Stop button); a preview shown stays, as the page
    // of that location. True when a navigation was pending.
    bool Stop();
    // Told by the formatter after each layout: a fragment or a scroll
    // position the page was opened at is applied once positions are known.
    void DocumentLaidOut() override;
    // Posts kMsgStylesArrived to the window, which builds the page again.
    void RestyleNeeded() override;
    bool IsWaiting() const { return pendingUrl != nullptr; }
    // While the pending navigation's answer arrives (the window's timer
    // calls this every few milliseconds): the status bar says how far it
    // has come, and the page is drawn as far as it came, at most every
    // kPreviewPeriod and for at most one part in kPreviewShare of the time
    // the answer takes. What a preview shows is built afresh from the
    // bytes that came, cut before a tag still arriving and before the first
    // SCRIPT (a script runs once, in the whole page); the whole page, once
    // there, is built as if read at once and takes the preview's place
    // where it was scrolled to.
    void FollowArrival();
    static constexpr std::chrono::milliseconds kPreviewPeriod{100};
    static constexpr int kPreviewShare = 20;
    // The page shown is a preview of the pending navigation.
    bool ShowsPreview() const { return previewShown; }
    // The page shown came cut short (the status bar says so).
    bool ShowsIncomplete() const { return incompleteShown; }
    // How many pages (previews included) the frame has shown.
    unsigned ShownCount() const { return shownCount; }
    // The page shown as its history line and the location field name it,
    // fragment included; empty before the first page.
    std::string ShownLocation() const { return document.url ? HistoryKey(document.url.get()) : std::string(); }
    // Why the page shown is a failure page; empty for a real page.
    const std::string& Failure() const { return failure; }
    bool ShowsFailure() const { return !failure.empty(); }
    // The navigation in progress (null when idle).
    const Url* PendingUrl() const { return pendingUrl.get(); }
    const UrlQuery* PendingQuery() const { return query.get(); }

    // The user chose encoding for the page shown (the Document Encoding
    // menu): it is read so, whatever the page declares, until another page
    // is shown.
    void ChooseEncoding(uint32_t encoding);

    DocFormater* Formatter() const { return formatter.get(); }
    ResourceGetter* Getter() const { return resourceGetter.get(); }
    BLooper* Looper() const { return looper; }
    const Document& GetDocument() const { return document; }
    Document& GetDocument() override { return document; }
    DrawingSurface& Surface() override { return *this; }

protected:
    // Puts url on screen when its resource is available (ModifyUrl): at y,
    // or with y below 0 at its fragment (else the top); false, and url
    // released, otherwise.
    bool Show(std::unique_ptr<Url> url, int y = -1);
    // Ends the pending navigation with a page that says why it failed.
    void Fail(const std::string& reason);
    // res, reached by a navigation to url, is no page: it is saved to the
    // download folder (unless the worker saved it as it came) and the
    // status bar says where.
    void Download(const Url* url, Resource* res);
    enum Record { kRecordInHistory, kNotRecorded };
    void ShowFailure(std::unique_ptr<Url> url, const std::string& reason, Record record);
    // Moves the page shown to its fragment's anchor without fetching it
    // again ("#" alone: the top; a name it does not hold: it stays put).
    void GoToFragment(const char* anchor);
    void Step(bool forward);
    // The scroll position goes with the page's history line when it is
    // left; RememberPage adds the form controls' state and a POST's answer.
    void RememberScroll();
    void RememberPage();
    // Whether a form's submission may go (the unsecure form warning
    // preference, and the answer when it asks).
    bool MaySend(const UrlQuery* q);
    // A file field of the page asked for a file: the installed FormAsker
    // chooses one, and the field gets it if its page is still shown. (The
    // question may run an event loop, so it is asked outside the
    // formatter's calls.)
    void AskForFile();
    void PostCurrentUrl();
    void ApplyScrollTarget();
    // A document's string with its fragment: the history line and the
    // location the window shows.
    static std::string HistoryKey(const Url* url);
    // Navigates to what a click or a key chose (takes q over).
    void Follow(std::unique_ptr<UrlQuery> q);
    // Replaces the page shown by url (whose resource is res) read as kind;
    // target says where it goes once laid out.
    struct ScrollTarget;
    void Build(std::unique_ptr<Url> url, Resource* res, PageKind kind, const ScrollTarget& target);
    // Shows bytes, the first part of the pending navigation's answer, as
    // its preview.
    void ShowPreview(const std::string& bytes, const PageArrival::Look& head, PageKind kind);
    void ShowPreview(Resource* res, PageKind kind, uint64_t generation);
    // A page all there at once but long: its first screen is shown first
    // (true, kMsgShowWholePage posted), the whole page next.
    bool ShowFirstScreen(Resource* res);
    // The preview shown, if any, becomes the page of its location (in the
    // history); true when there was one.
    bool KeepPreview();

    std::unique_ptr<UrlQuery> query;
    std::unique_ptr<Url> pendingUrl;
    std::unique_ptr<DocFormater> formatter;
    std::unique_ptr<ResourceGetter> resourceGetter;
    // The fetches Back and Forward make on this thread answer to a quit
    // signal too (FetchAbort::AbortEverything).
    FetchAbort stepAbort;
    BLooper* looper;   // not owned
    Document document;
    std::string failure;
    // The last download notice for the pending location, and its reason.
    std::string endedUrl;
    std::string endedReason;
    // Where the page shown was scrolled when a reload of it began; -1 when
    // the pending navigation is no reload.
    int reloadY = -1;
    // Where the page goes once laid out: its anchor when one is named and
    // found, else y.
    struct ScrollTarget {
        bool pending = false;
        std::string anchor;
        int y = 0;
    } scrollTarget;
    // The preview of the pending navigation is shown, built from
    // previewBytes bytes of its answer (of arrival generation
    // previewGeneration); the next may come at nextPreview.
    bool previewShown = false;
    size_t previewBytes = 0;
    uint64_t previewGeneration = 0;
    std::chrono::steady_clock::time_point nextPreview;
    double previewCost = 0;   // seconds the last preview took
    // When the body of arrival generation bodyGeneration was first seen.
    uint64_t bodyGeneration = 0;
    std::chrono::steady_clock::time_point bodySince;
    // The y Show was to use for the page previewed (below 0: its fragment).
    int previewY = -1;
    bool firstScreenShown = false;   // the pending page's first screen is drawn
    bool incompleteShown = false;
    // The link text a pointer move put in the status bar, "" when none.
    std::string hoverText;
    // The encoding chosen for the page at choiceUrl; below 0 none.
    int32_t encodingChoice = -1;
    std::string choiceUrl;
    // The POST the page shown answers (null for any other page), and the
    // one the pending navigation sends.
    std::unique_ptr<SentForm> shownPost;
    std::unique_ptr<SentForm> pendingPost;
    // Counts the pages shown: what a question was asked for is still there
    // when the count has not moved.
    unsigned shownCount = 0;
};
