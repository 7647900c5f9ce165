#pragma once

// PagePictures: the decoded pictures of one page, shared by the elements
// that show them (images and the page icon). Each picture (one per URL) is
// decoded once, on the decoder's threads (Platform/Graphics/BitmapDecoder),
// never while the page is drawn. The pixels of all of a page's pictures
// together stay within a budget: a picture that would pass it is refused
// before its pixels are allocated, one line on standard error says so, and
// its elements keep their placeholders.
//
// When decodes end, the page's window is sent one kMsgPicturesDecoded; the
// window calls NoticeTaken and lays the page out again, which collects
// every picture that is over (Picture::Update) and sends the next notice
// only for decodes that end after that.
//
// Ownership: the page's Document owns its PagePictures; elements
// share the Picture they show. Threads: the window's thread; the decoding
// jobs reach only the part they share with it (budget, count, window),
// under its lock.

#include "Engine/Forward.h"
#include "Platform/Core/SupportDefs.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

class DecodeJob;

constexpr uint32 kMsgPicturesDecoded = FourCC("IDEC");

class PagePictures {
    struct Shared;

public:
    // Bytes of pixels (4 per pixel) one page may hold.
    static constexpr int64_t kBudget = 256LL * 1024 * 1024;

    class Picture {
    public:
        enum State { kDecoding, kReady, kUndecodable, kRefused };
        ~Picture();   // gives its pixels' bytes back to the budget
        // Collects the decoder's result once it is there; the state now.
        State Update();
        // The decoded picture while the Picture lives, or null.
        BBitmap* Bitmap() const { return bitmap.get(); }
        const std::string& Location() const { return url; }

    private:
        friend class PagePictures;
        std::string url;
        State state = kDecoding;
        std::shared_ptr<DecodeJob> job;
        std::unique_ptr<BBitmap> bitmap;
        std::shared_ptr<Shared> shared;
        // Bytes taken from the budget, set by the job's admission test.
        std::shared_ptr<std::atomic<int64_t>> reserved;
    };

    // window (not owned) receives the notices; may be null.
    explicit PagePictures(BLooper* window, int64_t budget = kBudget);
    ~PagePictures();   // no notice is sent after this
    PagePictures(const PagePictures&) = delete;
    PagePictures& operator=(const PagePictures&) = delete;

    // A fetching Url for the picture at location, relative to the URL of
    // document (none when it is null or has none), made with the cache's queue flag and the given
    // reformat flag, its download held to the largest picture the decoder
    // takes (UrlQuery::pictureLimit); null, with one line on standard error naming who
    // asked, when the location is invalid or names a local file while the
    // page is remote (http, https): such a page never makes the browser
    // read one.
    static std::unique_ptr<Url> Fetch(const Document* document, const char* location, bool reformat,
        const char* who);

    // The picture of url: the one asked for before, or a new one decoded
    // from resource (its file, else its data), which must hold one of them.
    std::shared_ptr<Picture> Request(const char* url, Resource* resource);
    // The picture under key: the one asked for before, or a new one decoded
    // from the encoded bytes data (the markup of an SVG element).
    std::shared_ptr<Picture> Request(const std::string& key, const std::string& data);
    // The window has taken the notice: decodes ending from now on send one.
    void NoticeTaken();
    // Decodes not over yet.
    int Decoding() const;
    // Bytes of pixels held or reserved by decodes under way.
    int64_t Used() const;
    int64_t Budget() const { return budget; }

private:
    std::shared_ptr<Picture> Start(const std::string& key, Resource* resource);
    // A decode of the file at path, or of bytes when path is empty.
    std::shared_ptr<Picture> StartDecode(const std::string& key, std::string path, std::string bytes);
    std::shared_ptr<Picture> NewPicture(const std::string& key);
    std::shared_ptr<Picture> Undecodable(const std::string& key);

    int64_t budget;
    std::shared_ptr<Shared> shared;
    std::unordered_map<std::string, std::shared_ptr<Picture>> pictures;
};
