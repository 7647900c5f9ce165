#pragma once

// A page parsed, attached to a fake frame of a given width and formatted;
// with its style sheets only when asked (the built-in element styles are
// what most tests look at).

#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "Prefs/Model/Pref.h"
#include "tests/Engine/Html/HtmlTestSupport.h"
#include "tests/Support/FakeFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

struct Page {
    enum Sheets { kNoStyleSheets, kStyleSheets };
    explicit Page(const std::string& html, int width = 600, Sheets sheets = kNoStyleSheets)
        : frame(nullptr, width, 400)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool used = Pref::Default.UseStyleSheets();
        Pref::Default.SetUseStyleSheets(sheets == kStyleSheets);
        ParseString(formatter, html);
        Pref::Default.SetUseStyleSheets(used);
        formatter.AttachToFrame(&frame);
        formatter.format();
        out = testing::internal::GetCapturedStdout();
        err = testing::internal::GetCapturedStderr();
    }

    // The n-th text run (from 0) whose text is text, or null.
    StrDocElem* Run(const char* text, int n = 0) const
    {
        for (DocElem* e : Elements())
            if (auto* s = dynamic_cast<StrDocElem*>(e))
                if (std::strcmp(s->text, text) == 0 && n-- == 0)
                    return s;
        return nullptr;
    }
    // The n-th element named name (toString), or null.
    DocElem* Elem(const char* name, int n = 0) const
    {
        for (DocElem* e : Elements())
            if (std::strcmp(e->toString(), name) == 0 && n-- == 0)
                return e;
        return nullptr;
    }
    // Every element in the order they were appended.
    std::vector<DocElem*> Elements() const
    {
        std::vector<DocElem*> all;
        for (DocElem* e = formatter.LastAdded(); e != nullptr; e = e->sourcePrev)
            all.push_back(e);
        std::reverse(all.begin(), all.end());
        return all;
    }

    FakeFrame frame;
    DocFormater formatter;
    std::string out;
    std::string err;

};
