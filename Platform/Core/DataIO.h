#pragma once

// Byte streams: BDataIO reads and writes sequentially, BPositionIO adds
// positioned access, BMallocIO keeps its bytes in a growing memory buffer.

#include "Platform/Core/SupportDefs.h"

#include <cstdio>

class BDataIO {
public:
    virtual ~BDataIO();
    virtual ssize_t Read(void* buffer, size_t size) = 0;
    virtual ssize_t Write(const void* buffer, size_t size) = 0;
};

class BPositionIO : public BDataIO {
public:
    // Read and Write work at Position() and advance it.
    ssize_t Read(void* buffer, size_t size) override;
    ssize_t Write(const void* buffer, size_t size) override;

    virtual ssize_t ReadAt(off_t position, void* buffer, size_t size) = 0;
    virtual ssize_t WriteAt(off_t position, const void* buffer, size_t size) = 0;
    // seekMode is SEEK_SET, SEEK_CUR or SEEK_END; returns the new position
    // or a negative error (B_BAD_VALUE for a position before the start).
    virtual off_t Seek(off_t position, uint32 seekMode) = 0;
    virtual off_t Position() const = 0;
    virtual status_t SetSize(off_t size);
    virtual status_t GetSize(off_t* size) const;
};

class BMallocIO : public BPositionIO {
public:
    BMallocIO();
    ~BMallocIO() override;
    BMallocIO(const BMallocIO&) = delete;
    BMallocIO& operator=(const BMallocIO&) = delete;

    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    // Writing past the end grows the buffer (the gap is zero-filled).
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t SetSize(off_t size) override;
    status_t GetSize(off_t* size) const override;

    void SetBlockSize(size_t blockSize);
    const void* Buffer() const;
    size_t BufferLength() const;
    // Room for capacity bytes in all, so that writing that many never grows
    // the buffer by copying; the contents stay. False (nothing changed) when
    // the memory cannot be had or capacity is beyond the stream's limit.
    bool Reserve(size_t capacity);
    // Gives back the room beyond the bytes held.
    void Trim();
    size_t Capacity() const { return allocated; }

private:
    char* data = nullptr;
    size_t length = 0;
    size_t allocated = 0;
    size_t blockSize = 256;
    off_t position = 0;
};

// A read-only view of bytes owned by someone else.
class BMemoryIO : public BPositionIO {
public:
    BMemoryIO(const void* buffer, size_t length);
    ssize_t ReadAt(off_t position, void* buffer, size_t size) override;
    ssize_t WriteAt(off_t position, const void* buffer, size_t size) override;   // B_ERROR
    off_t Seek(off_t position, uint32 seekMode) override;
    off_t Position() const override;
    status_t GetSize(off_t* size) const override;

private:
    const char* data;
    size_t length;
    off_t position = 0;
};
