/*
 * Implements byte streams over memory, one growing and one read-only. Sequential Read and Write
 * are built in BPositionIO from the positioned calls: they take the position, call ReadAt or
 * WriteAt, and advance by what was moved. Both memory streams share the helpers for seeking,
 * reading and reporting their size. In the growing stream length counts the bytes held and
 * allocated the room, and length never exceeds allocated.
 */
#include "Platform/Core/DataIO.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// A memory stream never grows beyond this; larger writes fail with
// B_NO_MEMORY instead of asking the allocator for absurd sizes.
constexpr off_t kMaxMallocIOSize = INT32_MAX;

// The position a seek asks for, or -1 when it overflows or is negative.
off_t SeekTarget(off_t position, uint32 seekMode, off_t current, off_t end)
{
    off_t base;
    switch (seekMode) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = current; break;
    case SEEK_END: base = end; break;
    default: return -1;
    }
    off_t target;
    // The builtin reports overflow instead of wrapping. With an end of 10, SEEK_END and -3 give 7,
    // while -11 gives -1.
    if (__builtin_add_overflow(base, position, &target) || target < 0)
        return -1;
    return target;
}

// The seek of a memory stream: moves *position, or leaves it and fails.
off_t SeekIn(off_t* position, off_t to, uint32 seekMode, size_t length)
{
    // A target past the end is accepted: reads there return 0, and a growing stream gets its bytes
    // only when something is written.
    off_t target = SeekTarget(to, seekMode, *position, off_t(length));
    if (target < 0)
        return B_BAD_VALUE;
    *position = target;
    return target;
}

// Reads from the length bytes at data: nothing at or past the end.
ssize_t ReadFromMemory(const char* data, size_t length, off_t at, void* buffer, size_t size)
{
    if (at < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    if (size_t(at) >= length || size == 0)
        return 0;
    // Reads are cut at the end: of 10 bytes, a read of 8 at position 7 gets 3.
    size_t count = length - size_t(at);
    if (count > size)
        count = size;
    std::memcpy(buffer, data + at, count);
    return ssize_t(count);
}

status_t SizeOf(size_t length, off_t* size)
{
    if (size == nullptr)
        return B_BAD_VALUE;
    *size = off_t(length);
    return B_OK;
}

}   // namespace

BDataIO::~BDataIO() = default;

ssize_t BPositionIO::Read(void* buffer, size_t size)
{
    off_t at = Position();
    ssize_t got = ReadAt(at, buffer, size);
    // Moves by the bytes actually read, so after an error or at the end the position stays where
    // it was.
    if (got > 0)
        Seek(at + got, SEEK_SET);
    return got;
}

ssize_t BPositionIO::Write(const void* buffer, size_t size)
{
    off_t at = Position();
    ssize_t put = WriteAt(at, buffer, size);
    if (put > 0)
        Seek(at + put, SEEK_SET);
    return put;
}

// The answer of a stream that cannot be resized. BMemoryIO keeps it; BMallocIO overrides it.
status_t BPositionIO::SetSize(off_t)
{
    return B_ERROR;
}

status_t BPositionIO::GetSize(off_t*) const
{
    return B_ERROR;
}

// ---- BMallocIO

BMallocIO::BMallocIO() = default;

BMallocIO::~BMallocIO()
{
    std::free(data);
}

ssize_t BMallocIO::ReadAt(off_t at, void* buffer, size_t size)
{
    return ReadFromMemory(data, length, at, buffer, size);
}

ssize_t BMallocIO::WriteAt(off_t at, const void* buffer, size_t size)
{
    if (at < 0 || (buffer == nullptr && size > 0))
        return B_BAD_VALUE;
    // An empty write does not extend the stream, even at a position past the end.
    if (size == 0)
        return 0;
    // The size is tested first, so that the cast and the subtraction after it stay in range and at
    // + size cannot overflow.
    if (size > size_t(kMaxMallocIOSize) || at > kMaxMallocIOSize - off_t(size))
        return B_NO_MEMORY;
    size_t end = size_t(at) + size;
    if (end > length) {
        // SetSize also clears the gap. With 4 bytes held, writing 2 at position 10 grows the
        // stream to 12, and bytes 4 to 9 read as zero.
        status_t grown = SetSize(off_t(end));
        if (grown != B_OK)
            return grown;
    }
    std::memcpy(data + at, buffer, size);
    return ssize_t(size);
}

off_t BMallocIO::Seek(off_t to, uint32 seekMode)
{
    return SeekIn(&position, to, seekMode, length);
}

off_t BMallocIO::Position() const
{
    return position;
}

status_t BMallocIO::SetSize(off_t size)
{
    // Changes the length but not the position, which may lie past the end after shrinking.
    // Shrinking keeps the memory; Trim gives it back.
    if (size < 0)
        return B_BAD_VALUE;
    if (size > kMaxMallocIOSize)
        return B_NO_MEMORY;
    size_t wanted = size_t(size);
    if (wanted > allocated) {
        // Round up to whole blocks and at least double, so a stream
        // written in small pieces is copied only a logarithmic number of times.
        size_t target = allocated * 2;
        // With blocks of 256, the first 10 bytes allocate 256; going on to 300 doubles that to
        // 512; a jump to 2000 outgrows the doubled 1024 and is rounded up to 2048.
        if (target < wanted)
            target = wanted;
        size_t block = blockSize ? blockSize : 1;
        target = (target + block - 1) / block * block;
        // Doubling or rounding may pass the limit although wanted does not; then exactly the
        // needed size is taken.
        if (target > size_t(kMaxMallocIOSize))
            target = wanted;
        // Kept apart from data because a failed realloc leaves the old block valid; the stream
        // then stays as it was.
        char* grown = static_cast<char*>(std::realloc(data, target));
        if (grown == nullptr)
            return B_NO_MEMORY;
        data = grown;
        allocated = target;
    }
    // Also clears bytes left over from before a shrink, so that they do not reappear when the
    // stream grows again.
    if (wanted > length)
        std::memset(data + length, 0, wanted - length);
    length = wanted;
    return B_OK;
}

status_t BMallocIO::GetSize(off_t* size) const
{
    return SizeOf(length, size);
}

void BMallocIO::SetBlockSize(size_t size)
{
    // SetSize divides by the block size, so zero becomes 1, which means no rounding.
    blockSize = size ? size : 1;
}

bool BMallocIO::Reserve(size_t capacity)
{
    if (capacity <= allocated)
        return true;
    if (capacity > size_t(kMaxMallocIOSize))
        return false;
    // Takes exactly the capacity asked for, without doubling or blocks, and leaves length alone.
    char* grown = static_cast<char*>(std::realloc(data, capacity));
    if (grown == nullptr)
        return false;
    data = grown;
    allocated = capacity;
    return true;
}

void BMallocIO::Trim()
{
    if (allocated == length)
        return;
    // Freed by hand, because what realloc does with a size of zero depends on the library.
    if (length == 0) {
        std::free(data);
        data = nullptr;
        allocated = 0;
        return;
    }
    // If shrinking fails, the larger block simply stays in use.
    if (char* shrunk = static_cast<char*>(std::realloc(data, length))) {
        data = shrunk;
        allocated = length;
    }
}

// Null while nothing is allocated. The pointer holds only until the buffer grows, is trimmed or is
// destroyed, since each of these may move or free the block.
const void* BMallocIO::Buffer() const
{
    return data;
}

size_t BMallocIO::BufferLength() const
{
    return length;
}

// ---- BMemoryIO

BMemoryIO::BMemoryIO(const void* buffer, size_t size)
    : data(static_cast<const char*>(buffer)), length(buffer ? size : 0)
{
}

ssize_t BMemoryIO::ReadAt(off_t at, void* buffer, size_t size)
{
    return ReadFromMemory(data, length, at, buffer, size);
}

ssize_t BMemoryIO::WriteAt(off_t, const void*, size_t)
{
    // Refuses even an empty write, unlike BMallocIO, which returns 0 for one.
    return B_ERROR;
}

off_t BMemoryIO::Seek(off_t to, uint32 seekMode)
{
    return SeekIn(&position, to, seekMode, length);
}

off_t BMemoryIO::Position() const
{
    return position;
}

status_t BMemoryIO::GetSize(off_t* size) const
{
    return SizeOf(length, size);
}
