#pragma once

// The input reader of one parse: a queue of blocks of up to 1000 bytes
// filled from the resource (through its decoder, as UTF-8) as parsing
// proceeds, a mark where the token in
// progress starts (blocks wholly before it are recycled), rewinding to the
// mark, and text inserted by scripts, read before the rest.

#include "Engine/Forward.h"

#include <memory>

class DocDecoder;

class InputReader {
public:
    static constexpr int kBlockSize = 1000;
    static constexpr int kEnd = -1;   // distinct from every byte

    // The bytes of resource as they are (not owned).
    explicit InputReader(Resource* resource);
    // The text source gives.
    explicit InputReader(std::unique_ptr<DocDecoder> source);
    ~InputReader();
    InputReader(const InputReader&) = delete;
    InputReader& operator=(const InputReader&) = delete;

    // The next byte (0..255), or kEnd.
    int Get()
    {
        if (cur != nullptr && pos < cur->fill)
            return static_cast<unsigned char>(cur->data[pos++]);
        return Refill();
    }
    // The next byte when it is already in the current block, else kEnd
    // (which then says nothing about the input): for loops that take runs
    // of plain bytes and leave the rest to Get.
    int PeekInBlock() const
    {
        return cur != nullptr && pos < cur->fill ? static_cast<unsigned char>(cur->data[pos]) : kEnd;
    }
    // Takes the byte PeekInBlock returned.
    void Skip() { pos++; }
    void Mark();
    void Rewind();
    // Text read next, before the rest of the input: its blocks go in at the
    // read position, and reading continues where it stood once they are
    // read. Texts inserted one after the other with nothing read between
    // them are read in the order they were inserted. depth: how many
    // script writes deep the text lies.
    void Insert(const char* text, int length, int depth = 1);
    // The write depth of the text being read: 0 for the resource's own.
    int Depth() const { return cur != nullptr ? cur->depth : 0; }

private:
    struct Block {
        char data[kBlockSize];
        int fill = 0;
        int start = 0;
        int depth = 0;   // of the text it holds
        Block* next = nullptr;
    };

    int Refill();
    Block* NewBlock();
    void Recycle(Block* b);
    void Append(Block* b);
    void Remember(Block* last);

    std::unique_ptr<DocDecoder> source;
    bool endFlag = false;
    Block* head = nullptr;   // the block holding the mark
    Block* cur = nullptr;
    Block* tail = nullptr;
    int pos = 0;
    Block* freeList = nullptr;
    // The last block of the latest insertion and the read position then:
    // the next insertion at that same position goes behind it.
    Block* lastInserted = nullptr;
    Block* insertCur = nullptr;
    int insertPos = -1;
};
