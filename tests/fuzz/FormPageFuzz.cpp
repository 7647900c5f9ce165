// A page's form controls used as a person would: the page is read and laid
// out against the fake frame, then every control is clicked in turn and
// given keys (text, moves by words and lines, selection, the clipboard,
// Tab, Return, Escape), drawn between the steps, and what a submission
// asks for is built. The first byte picks the keys' order; the rest is the
// page.
#include "Engine/Layout/FormControl.h"
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "tests/Support/FakeFrame.h"
#include "tests/fuzz/FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    if (size == 0)
        return 0;
    const unsigned pick = data[0];
    ChunkedResource page(data + 1, size - 1, pick);
    FakeFrame frame(nullptr, 300 + int(pick % 4) * 200, 400);
    DocFormater formatter;
    formatter.parse_html(&page);
    formatter.AttachToFrame(&frame);
    formatter.format();
    std::vector<DocElem*> controls;
    for (DocElem* e = formatter.LastAdded(); e != nullptr && controls.size() < 200; e = e->sourcePrev)
        if (dynamic_cast<FormControl*>(e) != nullptr)
            controls.push_back(e);
    static const struct {
        PageKey key;
        unsigned modifiers;
        const char* text;
    } kKeys[] = {
        {PageKey::kText, 0, "a b\xC3\xA9"}, {PageKey::kLeft, kKeyControl, nullptr}, {PageKey::kRight, kKeyShift, nullptr},
        {PageKey::kDown, 0, nullptr}, {PageKey::kUp, kKeyShift, nullptr}, {PageKey::kDown, kKeyAlt, nullptr},
        {PageKey::kEnd, kKeyControl, nullptr}, {PageKey::kReturn, 0, nullptr}, {PageKey::kBackspace, kKeyControl, nullptr},
        {PageKey::kSelectAll, 0, nullptr}, {PageKey::kCut, 0, nullptr}, {PageKey::kPaste, 0, "x\r\ny"},
        {PageKey::kPageDown, 0, nullptr}, {PageKey::kText, 0, " "}, {PageKey::kEscape, 0, nullptr},
        {PageKey::kHome, kKeyShift, nullptr}, {PageKey::kDelete, 0, nullptr}, {PageKey::kTab, 0, nullptr},
    };
    constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
    size_t turn = pick;
    for (DocElem* e : controls) {
        UrlQuery query;
        formatter.Select(e->x + e->w / 2, e->y + e->h / 2, ACTION_CLICK, &query, turn % 3 == 0 ? unsigned(kKeyShift) : 0u);
        for (int k = 0; k < 4; k++) {
            const auto& key = kKeys[turn++ % kKeyCount];
            UrlQuery keyed;
            std::string copied;
            formatter.KeyDown(key.key, key.text, &keyed, key.modifiers, &copied);
            formatter.TakesKey(key.key, key.modifiers);
        }
        std::string field;
        if (formatter.TakeFileRequest(&field))
            formatter.ChosenFile("/nonexistent/file.bin");
        formatter.Draw(turn % 2 == 0);
    }
    // The states go back to a page read again from the same bytes.
    std::vector<ControlState> states = formatter.FormState();
    DocFormater again;
    ChunkedResource copy(data + 1, size - 1, pick + 1);
    again.parse_html(&copy);
    again.AttachToFrame(&frame);
    again.RestoreFormState(states);
    again.format();
    again.Draw(false);
    return 0;
}
