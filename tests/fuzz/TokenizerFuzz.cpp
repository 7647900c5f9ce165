// The HTML reader end to end: encodings, tokenizer, tree builder, layout,
// drawing and hit testing of whatever bytes arrive, in pieces, against the
// fake frame.
#include "Engine/Loading/Url.h"
#include "Engine/Reader/DocFormater.h"
#include "tests/Support/FakeFrame.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    // A hash of the input picks the piece sizes, the frame width and the
    // points clicked, so the seeds stay whole pages.
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; i++)
        seed = (seed ^ data[i]) * 16777619u;
    ChunkedResource page(data, size, seed);
    FakeFrame frame(nullptr, 100 + int(seed % 1200), 400);
    DocFormater formater;
    // Now and then read in an encoding the user chose, or as plain text.
    if (seed % 7 == 0)
        formater.SetChosenEncoding(int32_t(seed / 7 % 40));
    formater.SetPlainText(seed % 11 == 0);
    formater.parse_html(&page);
    formater.AttachToFrame(&frame);
    formater.format();
    formater.Draw(false);
    formater.Draw(true);
    UrlQuery query;
    formater.Select(int(seed % 700), int(seed % 500), Action(0), &query);
    formater.Select(int(seed % 300), int(seed % 900), Action(2), &query);
    return 0;
}
