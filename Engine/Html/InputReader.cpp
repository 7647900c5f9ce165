/*
 * Feeds the tokenizer bytes from a linked queue of blocks that Refill extends from the decoder
 * only when the queued ones run out. head holds the mark, cur and pos the read position, and tail
 * the end where decoded blocks are added. Inserted text is spliced in right behind the read
 * position, splitting the current block if need be. Blocks left behind by Mark go to a free list
 * and are used again.
 */
#include "Engine/Html/InputReader.h"

#include "Engine/Html/DocDecoder.h"

#include <algorithm>
#include <cstring>

InputReader::InputReader(Resource* r) : source(std::make_unique<DocDecoder>(r)) {}

InputReader::InputReader(std::unique_ptr<DocDecoder> s) : source(std::move(s)) {}

InputReader::~InputReader()
{
    // A block is in the queue or in the free list, not in both, so walking the two lists frees
    // each block once.
    for (Block* list : {head, freeList}) {
        while (list != nullptr) {
            Block* n = list->next;
            delete list;
            list = n;
        }
    }
}

InputReader::Block* InputReader::NewBlock()
{
    Block* b = freeList;
    if (b != nullptr)
        freeList = b->next;
    else
        b = new Block();
    b->fill = 0;
    b->start = 0;
    b->depth = 0;
    b->next = nullptr;
    return b;
}

void InputReader::Recycle(Block* b)
{
    b->next = freeList;
    freeList = b;
}

void InputReader::Append(Block* b)
{
    b->next = nullptr;
    if (tail != nullptr)
        tail->next = b;
    else
        head = b;
    tail = b;
    if (cur == nullptr) {
        cur = b;
        pos = b->start;
    }
}

int InputReader::Refill()
{
    // Reading goes on past the position of the latest insertion.
    lastInserted = nullptr;
    for (;;) {
        if (cur != nullptr && pos < cur->fill)
            return static_cast<unsigned char>(cur->data[pos++]);
        if (cur != nullptr && cur->next != nullptr) {
            cur = cur->next;
            pos = cur->start;
            continue;
        }
        if (endFlag || source == nullptr)
            return kEnd;
        Block* b = NewBlock();
        int n = source->Read(b->data, kBlockSize);
        // A short read means the source has ended, so it is not asked again. A negative count also
        // lands here and becomes an empty block below.
        if (n < kBlockSize)
            endFlag = true;
        b->fill = std::max(0, std::min(n, kBlockSize));
        if (b->fill == 0) {
            Recycle(b);
            continue;
        }
        Append(b);
    }
}

void InputReader::Mark()
{
    if (cur == nullptr)
        return;
    // Rewind can go back no further than the new mark, so the blocks before cur are free for
    // reuse.
    while (head != cur) {
        Block* n = head->next;
        Recycle(head);
        head = n;
    }
    cur->start = pos;
}

void InputReader::Rewind()
{
    cur = head;
    pos = head != nullptr ? head->start : 0;
}

void InputReader::Insert(const char* text, int length, int depth)
{
    if (text == nullptr || length <= 0)
        return;
    // The inserted blocks, in order.
    Block* first = nullptr;
    Block* last = nullptr;
    for (int done = 0; done < length;) {
        Block* b = NewBlock();
        b->fill = std::min(kBlockSize, length - done);
        b->depth = depth;
        std::memcpy(b->data, text + done, static_cast<size_t>(b->fill));
        done += b->fill;
        if (last != nullptr)
            last->next = b;
        else
            first = b;
        last = b;
    }
    if (lastInserted != nullptr && cur == insertCur && pos == insertPos) {
        // Nothing read since the latest insertion: this text follows it.
        last->next = lastInserted->next;
        lastInserted->next = first;
        if (tail == lastInserted)
            tail = last;
        lastInserted = last;
        return;
    }
    if (cur == nullptr) {
        // Nothing read yet: the text comes before whatever is queued.
        last->next = head;
        head = first;
        if (tail == nullptr)
            tail = last;
        cur = head;
        pos = 0;
        Remember(last);
        return;
    }
    // The rest of the current block moves behind the inserted text, so the
    // reader continues where it stood once the text is read.
    if (pos < cur->fill) {
        // With 1000 bytes in cur, pos at 400 and 2500 bytes inserted, cur is cut to 400, then come
        // blocks of 1000, 1000 and 500, then this one with the remaining 600. It keeps cur's
        // depth, as its bytes belong to the older text.
        Block* rest = NewBlock();
        rest->fill = cur->fill - pos;
        rest->depth = cur->depth;
        std::memcpy(rest->data, cur->data + pos, static_cast<size_t>(rest->fill));
        rest->next = cur->next;
        cur->fill = pos;
        cur->next = rest;
        if (tail == cur)
            tail = rest;
    }
    last->next = cur->next;
    cur->next = first;
    // Only true when cur was the last block and fully read; a split has already moved tail to the
    // rest.
    if (tail == cur)
        tail = last;
    Remember(last);
}

void InputReader::Remember(Block* last)
{
    lastInserted = last;
    insertCur = cur;
    insertPos = pos;
}
