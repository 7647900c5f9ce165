// Where the memory of a laid-out page goes: parses, attaches and formats a
// generated page against the fake frame, builds the index of placed
// elements as a drawing of part of the page does, and reports the bytes of
// each kind of object per element and per word.
//
//   memory_breakdown [text|soup|table|nested] [SIZE]   (default: text 10000000)

#include "bench/PageGenerator.h"
#include "Engine/Html/DocFormater.h"
#include "Engine/Html/TagAttr.h"
#include "Engine/Html/TagInfo.h"
#include "Engine/Layout/Constraint.h"
#include "Engine/Layout/DocElem.h"
#include "Engine/Layout/DocElemStack.h"
#include "Engine/Layout/StrDocElem.h"
#include "Engine/Layout/Style.h"
#include "Engine/Layout/TagDocElem.h"
#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"
#include "tests/Support/FakeFrame.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>

namespace {

size_t Round8(size_t n) { return (n + 7) & ~size_t(7); }

// A heap block of n bytes as the C allocator hands it out.
size_t HeapBlock(size_t n) { return n + 8 < 32 ? 32 : (n + 8 + 15) & ~size_t(15); }

// Resident memory of the process, in bytes (Linux).
long HeapInUse()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    long pages = 0, resident = 0;
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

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
    size_t size = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000000;
    std::string page = kind == "soup" ? GenerateTagSoup(size)
        : kind == "table"             ? GenerateTablePage(int(size))
        : kind == "nested"            ? GenerateNestedPage(int(size))
                                      : GenerateTextPage(size);

    // The engine's diagnostic lines are not the report.
    std::fflush(stdout);
    int report = dup(STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    FILE* out = fdopen(report, "w");

    FakeFrame frame(nullptr, 800, 600);
    MemoryResource resource;
    auto* io = new BMallocIO();
    io->SetBlockSize(1 << 20);
    io->Write(page.data(), page.size());
    io->Seek(0, SEEK_SET);
    resource.SetData(io);
    resource.size = int32_t(page.size());

    malloc_trim(0);
    long heapBefore = HeapInUse();
    auto formatter = std::make_unique<DocFormater>();
    formatter->parse_html(&resource);
    long heapParsed = HeapInUse();
    formatter->AttachToFrame(&frame);
    long heapAttached = HeapInUse();
    formatter->format();
    long heapFormatted = HeapInUse();
    // A drawing of part of the page makes the index of placed elements.
    formatter->SetDrawArea(0, 0, 800, 600);
    formatter->Draw(false);
    long heapIndexed = HeapInUse();

    Tally runs, runText, tagElems, tags, attrs, attrValues, ownedStyles, ownedConstraints;
    std::set<const Style*> styles;
    std::set<const Constraint*> constraints;
    long words = 0;
    for (DocElem* e = formatter->lastAdded; e != nullptr; e = e->sourcePrev) {
        if (auto* r = dynamic_cast<StrDocElem*>(e)) {
            size_t n = std::strlen(r->text);
            runs.Add(8 + sizeof(StrDocElem));
            runText.Add(Round8(8 + sizeof(StrDocElem) + n + 1) - (8 + sizeof(StrDocElem)));
            words++;
        } else if (auto* t = dynamic_cast<TagDocElem*>(e)) {
            tagElems.Add(8 + sizeof(TagDocElem));
            if (t->tag != nullptr)
                tags.Add(8 + sizeof(Tag) + (t->tag->text ? HeapBlock(std::strlen(t->tag->text) + 1) : 0));
            for (TagAttr* a = t->attrs; a != nullptr; a = a->next) {
                attrs.Add(8 + sizeof(TagAttr));
                if (a->value.String() != nullptr && a->value.Count() == 1)
                    attrValues.Add(HeapBlock(std::strlen(a->value.String()) + 1) + HeapBlock(4));
            }
            if (t->childStyle != nullptr && t->childStyle->tId == e->id && styles.insert(t->childStyle).second)
                ownedStyles.Add(HeapBlock(sizeof(Style)));
        }
        if (e->style != nullptr && e->style->tId == e->id && styles.insert(e->style).second)
            ownedStyles.Add(HeapBlock(sizeof(Style)));
        for (const Constraint* c : {e->constraint.get(), e->ChildConstraint()})
            if (c != nullptr && c->owner == e && constraints.insert(c).second)
                ownedConstraints.Add(HeapBlock(sizeof(Constraint)));
    }
    long elements = runs.count + tagElems.count;

    auto line = [&](const char* what, size_t bytes, long count) {
        std::fprintf(out, "  %-34s %10ld %9.1f MB %8.1f B/element %8.1f B/word\n", what, count, double(bytes) / 1e6,
            elements ? double(bytes) / double(elements) : 0.0, words ? double(bytes) / double(words) : 0.0);
    };
    std::fprintf(out, "%s page of %zu bytes: %ld elements, %ld text runs\n", kind.c_str(), page.size(), elements,
        words);
    std::fprintf(out, "  sizeof: DocElem %zu, StrDocElem %zu, TagDocElem %zu, Tag %zu, TagAttr %zu, Style %zu, "
                      "Constraint %zu\n",
        sizeof(DocElem), sizeof(StrDocElem), sizeof(TagDocElem), sizeof(Tag), sizeof(TagAttr), sizeof(Style),
        sizeof(Constraint));
    std::fprintf(out, "  %-34s %10s %12s %17s %15s\n", "", "objects", "bytes", "", "");
    line("text run objects", runs.bytes, runs.count);
    line("text of the runs (with padding)", runText.bytes, runText.count);
    line("tag element objects (at least)", tagElems.bytes, tagElems.count);
    line("tags", tags.bytes, tags.count);
    line("attributes", attrs.bytes, attrs.count);
    line("attribute values (unshared)", attrValues.bytes, attrValues.count);
    line("styles owned", ownedStyles.bytes, ownedStyles.count);
    line("bands owned", ownedConstraints.bytes, ownedConstraints.count);
    std::fprintf(out, "  heap growth: parse %.1f MB, attach %.1f MB, format %.1f MB, index %.1f MB\n",
        double(heapParsed - heapBefore) / 1e6, double(heapAttached - heapParsed) / 1e6,
        double(heapFormatted - heapAttached) / 1e6, double(heapIndexed - heapFormatted) / 1e6);
    line("all heap growth to the index", size_t(heapIndexed - heapBefore), elements);
    std::fflush(out);
    formatter.reset();
    return 0;
}
