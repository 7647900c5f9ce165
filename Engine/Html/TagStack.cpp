/*
 * Keeps the open tags as an array with a count per table record and a cached dump line beside it.
 * Pushes go through Pushed and removals through pop, which keep the three in step; changing items
 * or sp directly would break Find and dump.
 */
#include "Engine/Html/TagStack.h"

#include "Engine/Base/Assert.h"
#include "Engine/Base/Trace.h"

#include <new>
#include <string>

namespace {

void Release(Tag* t)
{
    // Shared tags are held by others too and live on.
    if (t != nullptr && !t->shared)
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
        Pushed(new Tag(s));
        return;
    }
    DiagErr("Error : cannot push %s : stack full\n", s);
    dump();
}

void TagStack::PushKnown(const TagInfo* info)
{
    if (sp < capacity - 1) {
        Pushed(Tag::Known(info, false));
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
    if (TraceOn(kTracePops))
        DiagOut("Poping : %s\n", items[sp - 1]->Name());
    Tag* top = items[--sp];
    items[sp] = nullptr;
    // Undoes the count made in Pushed; Find trusts a zero to mean absent.
    if (top->info != nullptr)
        known[top->info - TagInfo::tagInfos]--;
    // Forgets the dump text of the popped entry, so the next dump cuts it off before appending.
    if (lineEntries > sp)
        lineEntries = sp;
    Release(top);
}

void TagStack::Pushed(Tag* t)
{
    if (t->info != nullptr)
        known[t->info - TagInfo::tagInfos]++;
    items[sp++] = t;
}

int TagStack::Find(const TagInfo* info) const
{
    // A null info skips the counts and finds the topmost unknown tag.
    if (info != nullptr && known[info - TagInfo::tagInfos] == 0)
        return -1;
    for (int i = sp - 1; i >= 0; i--)
        if (items[i]->info == info)
            return i;
    return -1;
}

void TagStack::dump() const
{
    if (sp == 0)
        return;
    // Only the entries pushed since the last dump are appended.
    line.resize(lineAt[lineEntries]);
    for (; lineEntries < sp; lineEntries++) {
        line += '>';
        line += items[lineEntries]->Name();
        lineAt[lineEntries + 1] = static_cast<uint32_t>(line.size());
    }
    DiagOut("%s\n", line.c_str());
}
