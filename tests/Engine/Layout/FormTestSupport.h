#pragma once

// A page with forms on the fake frame, and the gestures the form tests
// make: clicks inside controls (what they write is kept), keys, and a
// field's text shown with its caret and selection.

#include "Engine/Layout/FORM_DocElem.h"
#include "Engine/Layout/FormControl.h"
#include "Engine/Layout/INPUT_DocElem.h"
#include "Engine/Loading/Url.h"
#include "tests/Engine/Layout/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

struct FormPage : Page {
    using Page::Page;

    // One key of a sequence.
    struct KeyStep {
        PageKey key;
        unsigned modifiers = 0;
        const char* text = nullptr;
    };

    INPUT_DocElem* Input(int n) const
    {
        for (DocElem* e : Elements())
            if (auto* i = dynamic_cast<INPUT_DocElem*>(e); i != nullptr && n-- == 0)
                return i;
        return nullptr;
    }
    FORM_DocElem* Form(int n = 0) const { return dynamic_cast<FORM_DocElem*>(Elem("FORM", n)); }
    // The n-th control of any kind, in document order.
    FormControl* Control(int n) const
    {
        for (DocElem* e : Elements())
            if (auto* c = dynamic_cast<FormControl*>(e); c != nullptr && n-- == 0)
                return c;
        return nullptr;
    }
    DocElem* ControlElement(int n) const
    {
        FormControl* c = Control(n);
        return c != nullptr ? c->Element() : nullptr;
    }

    // A click one pixel inside e's corner; what it wrote goes to out and err.
    template <typename E, typename = std::enable_if_t<std::is_base_of_v<DocElem, E>>>
    bool Click(const E* e, UrlQuery* query, unsigned modifiers = 0)
    {
        return ClickAt(e->x + 1, e->y + 1, query, modifiers);
    }
    bool Click(FormControl* c, UrlQuery* query) { return Click(c->Element(), query); }
    bool Click(int control, UrlQuery* query) { return Click(ControlElement(control), query); }
    bool ClickAt(int x, int y, UrlQuery* query, unsigned modifiers = 0)
    {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool r = formatter.Select(x, y, ACTION_CLICK, query, modifiers);
        out += testing::internal::GetCapturedStdout();
        err += testing::internal::GetCapturedStderr();
        return r;
    }
    // Clicks the controls in order; the result and query of the last click.
    bool Clicks(const std::vector<int>& controls, UrlQuery* query)
    {
        for (size_t i = 0; i + 1 < controls.size(); i++) {
            UrlQuery ignored;
            Click(controls[i], &ignored);
        }
        return Click(controls.back(), query);
    }
    DocFormater::KeyResult Key(PageKey key, const char* text = nullptr, UrlQuery* query = nullptr,
        unsigned modifiers = 0, std::string* copied = nullptr)
    {
        UrlQuery local;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        DocFormater::KeyResult r = formatter.KeyDown(key, text, query != nullptr ? query : &local, modifiers, copied);
        out += testing::internal::GetCapturedStdout();
        err += testing::internal::GetCapturedStderr();
        return r;
    }

    // The field's value with its caret as "|" and its selection in "[ ]".
    static std::string FieldText(const std::string& value, size_t caret, size_t anchor)
    {
        size_t from = std::min(caret, anchor);
        size_t to = std::max(caret, anchor);
        std::string shown;
        for (size_t i = 0; i <= value.size(); i++) {
            if (i == caret && caret == from)
                shown += "|";
            if (i == from && from < to)
                shown += "[";
            if (i == to && from < to)
                shown += "]";
            if (i == caret && caret != from)
                shown += "|";
            if (i < value.size())
                shown += value[i];
        }
        return shown;
    }
    static std::string FieldText(const INPUT_DocElem* field)
    {
        return FieldText(field->value, field->Caret(), field->Anchor());
    }
};
