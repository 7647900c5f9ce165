// Where the memory of a laid-out page goes: parses, attaches and formats a
// generated page against the fake frame, draws part of it (which makes the
// index of placed elements) and reports the bytes of each kind of object,
// per element and per word, and how the resident memory grew in each step.
//
//   memory_breakdown [text|soup|table|nested] [SIZE]   (default: text 10000000)

#include "Engine/Base/DocHeap.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Reader/DocFormater.h"
#include "bench/PageGenerator.h"
#include "bench/PageResource.h"
#include "tests/Support/FakeFrame.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <unistd.h>

namespace {

// Resident memory of the process, in bytes (Linux).
long Resident()
{
    // The second number of statm is the resident size in pages, so it is multiplied by the page
    // size. A file that cannot be opened or read gives 0.
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Rounds up to a multiple of 8: 13 gives 20 and then 16, while 8 and 0 stay as they are.
size_t Round8(size_t n) { return (n + 7) & ~size_t(7); }

// Objects and bytes of one kind. Add(0) counts an object whose bytes are worked out elsewhere, as
// is done for the tag elements.
struct Tally {
    long count = 0;
    size_t bytes = 0;
    void Add(size_t n)
    {
        count++;
        bytes += n;
    }
};

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::string kind = argc > 1 ? argv[1] : "text";
    // SIZE is a length in bytes for text and soup, but a number of rows for table and of levels
    // for nested. The default of 10000000 holds for those two as well.
    size_t size = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000000;
    std::string page = kind == "soup" ? GenerateTagSoup(size)
        : kind == "table"             ? GenerateTablePage(int(size))
        : kind == "nested"            ? GenerateNestedPage(int(size))
                                      : GenerateTextPage(size);

    // The engine's diagnostic lines are not the report.
    std::fflush(stdout);
    // The report keeps a copy of the real standard output, taken before descriptors 1 and 2 are
    // pointed at /dev/null. The flush above empties the buffer while it still leads there.
    int report = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    FILE* out = fdopen(report, "w");

    FakeFrame frame(nullptr, 800, 600);
    MemoryResource resource;
    LoadPage(resource, page);

    // Taken once the page exists as a string and in the resource, so that the growth reported
    // leaves out the source text.
    long before = Resident();
    size_t objectsBefore = DocHeap::ObjectBytes();
    auto formatter = std::make_unique<DocFormater>();
    formatter->parse_html(&resource);
    long parsed = Resident();
    formatter->AttachToFrame(&frame);
    long attached = Resident();
    formatter->format();
    long formatted = Resident();
    // A drawing of part of the page makes the index of placed elements.
    formatter->SetDrawArea(0, 0, 800, 600);
    formatter->Draw(false);
    long indexed = Resident();

    Tally runs, sharedText, ownText, tagElems, tags, attrs, attrValues, styles, bands;
    std::map<std::string, Tally> classes;
    // An element may point to a text, style or band that others point to as well. These sets let
    // each address be counted once.
    std::set<const char*> texts;
    std::set<const Style*> seenStyles;
    std::set<const Constraint*> seenBands;
    long words = 0;
    for (DocElem* e = formatter->LastAdded(); e != nullptr; e = e->sourcePrev) {
        if (auto* r = dynamic_cast<StrDocElem*>(e)) {
            size_t n = std::strlen(r->text);
            words++;
            runs.Add(sizeof(StrDocElem));
            // The text of a run lies either right behind the object or elsewhere, where several
            // runs may point to it. For the first kind only the part past the object is added: if
            // the object took 96 bytes, 20 letters would give Round8(117) - 96 = 24.
            if (r->text == reinterpret_cast<char*>(r) + sizeof(StrDocElem))
                ownText.Add(Round8(sizeof(StrDocElem) + n + 1) - sizeof(StrDocElem));
            else if (texts.insert(r->text).second)
                sharedText.Add(Round8(n + 1));
        } else if (auto* t = dynamic_cast<TagDocElem*>(e)) {
            classes[typeid(*t).name()].Add(0);
            if (t->tag != nullptr && !t->tag->shared)
                tags.Add(sizeof(Tag) + (t->tag->text ? Round8(std::strlen(t->tag->text) + 1) + 16 : 0));
            for (TagAttr* a = t->attrs; a != nullptr; a = a->next) {
                attrs.Add(Round8(sizeof(TagAttr)));
                // Only values whose Count() is 1 are added. The size is an estimate: 5 letters
                // give 5 + 1 + 8 = 14, rounded up to 16, plus 32, so 48.
                if (a->value.String() != nullptr && a->value.Count() == 1)
                    attrValues.Add((std::strlen(a->value.String()) + 1 + 8 + 15) / 16 * 16 + 32);
            }
            // A style is counted at the element whose id it carries; elements that merely point to
            // it pass it by. Bands go by their owner in the same way.
            if (t->childStyle != nullptr && t->childStyle->tId == e->id && seenStyles.insert(t->childStyle).second)
                styles.Add(sizeof(Style));
        }
        if (e->style != nullptr && e->style->tId == e->id && seenStyles.insert(e->style).second)
            styles.Add(sizeof(Style));
        for (const Constraint* c : {e->constraint.get(), e->ChildConstraint()})
            if (c != nullptr && c->owner == e && seenBands.insert(c).second)
                bands.Add(sizeof(Constraint));
    }
    long elements = words;
    for (auto& [name, tally] : classes)
        elements += tally.count;
    const RunArena& arena = formatter->Arena();
    size_t arenaUsed = arena.Used();
    // The parts reckoned to lie in the arena besides the tag elements, whose size is then found by
    // subtraction. Styles, bands and attribute values are left out of this sum.
    size_t known = runs.bytes + ownText.bytes + sharedText.bytes + attrs.bytes + tags.bytes;
    size_t objectsAfter = DocHeap::ObjectBytes();

    auto line = [&](const char* what, size_t bytes, long count) {
        std::fprintf(out, "  %-40s %9ld %8.1f MB %7.1f B/element %7.1f B/word\n", what, count, double(bytes) / 1e6,
            elements ? double(bytes) / double(elements) : 0.0, words ? double(bytes) / double(words) : 0.0);
    };
    std::fprintf(out, "%s page of %zu bytes: %ld elements, %ld text runs\n", kind.c_str(), page.size(), elements,
        words);
    std::fprintf(out, "  sizeof: DocElem %zu, StrDocElem %zu, TagDocElem %zu, Tag %zu, TagAttr %zu, Style %zu, "
                      "Constraint %zu\n",
        sizeof(DocElem), sizeof(StrDocElem), sizeof(TagDocElem), sizeof(Tag), sizeof(TagAttr), sizeof(Style),
        sizeof(Constraint));
    std::fprintf(out, "  %-40s %9s %11s\n", "", "objects", "bytes");
    line("text run objects", runs.bytes, runs.count);
    line("run texts kept once (shared)", sharedText.bytes, sharedText.count);
    line("run texts of their own (long words)", ownText.bytes, ownText.count);
    // A sum above the arena's use prints 0, as the unsigned difference would wrap round to a huge
    // number.
    line("tag elements (the rest of the arena)", arenaUsed > known ? arenaUsed - known : 0, elements - words);
    line("tags of their own (unknown names)", tags.bytes, tags.count);
    line("attributes", attrs.bytes, attrs.count);
    line("attribute values (C heap)", attrValues.bytes, attrValues.count);
    line("styles", styles.bytes, styles.count);
    line("bands", bands.bytes, bands.count);
    line("arena slack (chunks not handed out)", arena.Reserved() - arenaUsed, long(arena.Chunks()));
    line("objects made one by one (DocHeap)", objectsAfter - objectsBefore, 0);
    std::fprintf(out, "  tag element classes:");
    for (auto& [name, tally] : classes)
        std::fprintf(out, " %s %ld", name.c_str(), tally.count);
    std::fprintf(out, "\n  resident memory growth: parse %.1f MB, attach %.1f MB, format %.1f MB, first draw (index) "
                      "%.1f MB; in all %.1f MB, %.1f B/element\n",
        double(parsed - before) / 1e6, double(attached - parsed) / 1e6, double(formatted - attached) / 1e6,
        double(indexed - formatted) / 1e6, double(indexed - before) / 1e6,
        double(indexed - before) / double(elements ? elements : 1));
    std::fflush(out);
    auto t0 = std::chrono::steady_clock::now();
    // Whatever is read through the formatter, the arena's figures included, has to be read before
    // this. The frame and the resource are still alive while the document goes.
    formatter.reset();
    auto t1 = std::chrono::steady_clock::now();
    std::fprintf(out, "  destroying the document: %.1f ms\n", std::chrono::duration<double, std::milli>(t1 - t0).count());
    return 0;
}
