#include "Engine/Html/TagStack.h"

#include "Engine/Base/Assert.h"
#include "Engine/Base/Trace.h"

#include <algorithm>
#include <new>
#include <cstring>
#include <string>

namespace {

// One opening tag per table record, shared by every stack: a known tag is
// pushed without an allocation. Read only once made.
struct SharedTags {
    alignas(Tag) unsigned char storage[TagInfo::kCount][sizeof(Tag)];
    SharedTags()
    {
        for (int i = 0; i < TagInfo::kCount; i++)
            new (storage[i]) Tag(&TagInfo::tagInfos[i], false);
    }
    Tag* For(const TagInfo* info) { return reinterpret_cast<Tag*>(storage[info - TagInfo::tagInfos]); }
    bool Holds(const Tag* t) const
    {
        auto p = reinterpret_cast<const unsigned char*>(t);
        return p >= storage[0] && p < storage[0] + sizeof storage;
    }
};

SharedTags& Shared()
{
    static SharedTags* tags = new SharedTags();   // never destroyed: stacks may outlive statics
    return *tags;
}

void Release(Tag* t)
{
    if (t != nullptr && !Shared().Holds(t))
        delete t;
}

}   // namespace

TagStack::~TagStack()
{
    while (sp > 0)
        Release(items[--sp]);
}

void TagStack::push(const char* s)
{
    VN_ASSERT("Engine/TagStack", s[0] != '/');
    if (sp < capacity - 1) {
        items[sp++] = new Tag(s);
        return;
    }
    DiagErr("Error : cannot push %s : stack full\n", s);
    dump();
}

void TagStack::PushKnown(const TagInfo* info)
{
    if (sp < capacity - 1) {
        items[sp++] = Shared().For(info);
        return;
    }
    DiagErr("Error : cannot push %s : stack full\n", info->name + 1);
    dump();
}

Tag* TagStack::ElementAt(int pos) const
{
    VN_ASSERT("Engine/TagStack", sp > pos);
    return items[pos];
}

Tag* TagStack::head() const
{
    VN_ASSERT("Engine/TagStack", sp > 0);
    return items[sp - 1];
}

void TagStack::pop()
{
    VN_ASSERT("Engine/TagStack", sp > 0);
    if (TraceOn(1u << 17))
        DiagOut("Poping : %s\n", items[sp - 1]->Name());
    Release(items[--sp]);
    items[sp] = nullptr;
}

void TagStack::dump() const
{
    if (sp == 0)
        return;
    // The line is built in one buffer and written with one call; a stack of
    // long unknown names goes to the heap.
    char small[2048];
    std::string big;
    char* line = small;
    size_t room = sizeof small;
    size_t n = 0;
    for (int32_t i = 0; i < sp; i++) {
        const char* name = items[i]->Name();
        size_t k = std::strlen(name);
        if (n + k + 2 > room) {
            if (line == small)
                big.assign(small, n);
            big.resize(std::max(2 * room, n + k + 2));
            line = big.data();
            room = big.size();
        }
        line[n++] = '>';
        std::memcpy(line + n, name, k);
        n += k;
    }
    line[n] = '\0';
    DiagOut("%s\n", line);
}
