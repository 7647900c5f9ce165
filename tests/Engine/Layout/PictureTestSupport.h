#pragma once

// A page whose pictures come from the cache: a test stores resources under
// their URLs (Serve), then shows the page at a page URL on a fake frame
// (relative SRCs resolve against it). Everything the engine says on
// standard output and standard error is collected in out and err.

#include "Engine/Layout/PagePictures.h"
#include "Engine/Loading/Cache.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "Prefs/Model/Pref.h"
#include "Platform/Core/DataIO.h"
#include "Platform/Graphics/BitmapDecoder.h"
#include "tests/Engine/Html/HtmlTestSupport.h"
#include "tests/Support/FakeFrame.h"
#include "tests/Support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct PicturePage {
    // Stores a resource of that type (bytes as its data; none when
    // withData is false) in the cache under url.
    static void Serve(const std::string& url, const std::string& bytes, const char* type, bool withData = true)
    {
        auto* r = new MemoryResource;
        if (withData)
            FillResource(*r, bytes);
        r->size = int32_t(bytes.size());
        r->SetMimeType(type);
        Cache::cache.AddResource(url.c_str(), r);
    }
    static void ServePicture(const std::string& url, const QImage& image)
    {
        Serve(url, EncodePicture(image, "PNG"), "image/png");
    }

    // With its style sheets only when asked.
    enum Sheets { kNoStyleSheets, kStyleSheets };
    explicit PicturePage(const std::string& html, const char* pageUrl = "http://pictures.test/page.html",
        int width = 600, Sheets sheets = kNoStyleSheets)
        : frame(nullptr, width, 400)
    {
        Quietly([&] {
            if (pageUrl != nullptr)
                frame.GetDocument().url = std::make_unique<Url>(pageUrl, nullptr, true, false);
            bool used = Pref::Default.UseStyleSheets();
            Pref::Default.SetUseStyleSheets(sheets == kStyleSheets);
            ParseString(formatter, html);
            Pref::Default.SetUseStyleSheets(used);
            formatter.AttachToFrame(&frame);
            formatter.format();
        });
    }

    // Runs f with standard output and standard error collected.
    void Quietly(const std::function<void()>& f)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        f();
        out += testing::internal::GetCapturedStdout();
        err += testing::internal::GetCapturedStderr();
    }
    void Format()
    {
        Quietly([&] { formatter.format(); });
    }
    // What the window does when the decodes are over: lays the page out
    // again, which collects the pictures.
    void Settle()
    {
        BitmapDecoder::WaitIdle();
        if (PagePictures* p = frame.GetDocument().PicturesIfAny())
            p->NoticeTaken();
        Format();
    }
    // The frame's log of one drawing pass.
    std::vector<std::string> Draw(bool refresh = false)
    {
        frame.ClearLog();
        Quietly([&] { formatter.Draw(refresh); });
        return frame.log;
    }
    // The n-th element named name (toString), or null.
    template <class T = DocElem>
    T* Elem(const char* name, int n = 0) const
    {
        int seen = 0;
        std::vector<DocElem*> all;
        for (DocElem* e = formatter.LastAdded(); e != nullptr; e = e->sourcePrev)
            all.insert(all.begin(), e);
        for (DocElem* e : all)
            if (std::strcmp(e->toString(), name) == 0 && seen++ == n)
                return dynamic_cast<T*>(e);
        return nullptr;
    }
    // How many times text occurs in what was said on standard error.
    int Said(const std::string& text) const
    {
        int n = 0;
        for (size_t at = err.find(text); at != std::string::npos; at = err.find(text, at + 1))
            n++;
        return n;
    }

    FakeFrame frame;
    DocFormater formatter;
    std::string out;
    std::string err;
};
