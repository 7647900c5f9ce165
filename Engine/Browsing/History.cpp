/*
 * Keeps visited pages in one doubly linked list, newest at head, with a cursor that Back and
 * Forward step along it. Scroll and state go to the cursor's line, so they must be saved before
 * Add, Back or Forward moves it.
 */
#include "Engine/Browsing/History.h"

#include "Engine/Base/Trace.h"
#include "Engine/Browsing/PageState.h"

#include <cstring>

History History::history;

History::~History() { Clear(); }

void History::Clear()
{
    while (head) {
        HistLine* line = head;
        head = line->next;
        delete line;
    }
    cursor = nullptr;
}

void History::Add(const StrRef* url)
{
    HistLine* line = new HistLine;
    line->url.Share(*url);
    // Links at the head wherever the cursor stands: after A, B, C and two steps back to A, adding
    // D gives D, C, B, A, and Back then returns C.
    line->next = head;
    if (head)
        head->prev = line;
    head = line;
    cursor = line;
}

bool History::HasBack() const { return cursor && cursor->next; }

bool History::HasForward() const { return cursor && cursor->prev; }

StrRef* History::Back()
{
    if (!HasBack())
        return nullptr;
    cursor = cursor->next;
    // Points into the line itself, so it dangles once Clear deletes the line.
    return &cursor->url;
}

StrRef* History::Forward()
{
    if (!HasForward())
        return nullptr;
    cursor = cursor->prev;
    return &cursor->url;
}

void History::Query(const char* pattern) const
{
    // Five bytes is the shortest pattern searched for.
    if (!pattern || std::strlen(pattern) <= 4)
        return;
    for (HistLine* line = head; line; line = line->next)
        if (line->url.String() && std::strstr(line->url.String(), pattern))
            KnownOutput(KnownStream::kOut, "Matches %s\n", line->url.String());
}

void History::RememberScroll(const char* url, int y)
{
    if (cursor && url && cursor->url.String() && std::strcmp(cursor->url.String(), url) == 0)
        cursor->scrollY = y;
}

void History::RememberState(const char* url, std::shared_ptr<PageState> state)
{
    // Replaces any state kept earlier; a null state drops it.
    if (cursor && url && cursor->url.String() && std::strcmp(cursor->url.String(), url) == 0)
        cursor->state = std::move(state);
}
