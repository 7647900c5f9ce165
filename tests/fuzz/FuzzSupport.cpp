/*
 * Shared support for the fuzz targets: quiet engine settings, input served in uneven pieces, and
 * scratch files in one temporary folder. The first FuzzFolder call creates that folder and
 * registers its removal at exit. The file helpers signal failure with an empty string, which
 * RemoveFuzzFile accepts and ignores.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "Engine/Base/Trace.h"
#include "Platform/Core/DataIO.h"
#include "Prefs/Model/Pref.h"

#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <unistd.h>

void QuietEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    enableTrace.store(0);
    Pref::Default.SetUseJavaScript(false);
    // Nothing is fetched from the network: URLs of pages stay unresolved.
    Pref::Default.SetOnline(false);
}

// Setting the low bit keeps the state nonzero, as xorshift never leaves zero; seeds 6 and 7 thus
// give the same pieces.
ChunkedResource::ChunkedResource(const uint8_t* data, size_t size, uint32_t seed) : state(seed | 1)
{
    auto* io = new BMallocIO;
    io->Write(data, size);
    SetData(io);
    this->size = int32_t(size);
    SetMimeType("text/html");
}

int ChunkedResource::ReadChar(char* buffer, unsigned long length)
{
    // xorshift: a piece size from the seed, the same for the same input.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // At least 1, at most 1000: state 2999 gives 1 + 999, then length caps it.
    unsigned long piece = 1 + state % 1000;
    return MemoryResource::ReadChar(buffer, piece < length ? piece : length);
}

namespace {

int RemoveEntry(const char* path, const struct stat*, int, FTW*) { return remove(path); }

void RemoveFuzzFolder()
{
    // FTW_DEPTH visits contents before their folder, so remove finds it empty; FTW_PHYS keeps
    // links from being followed.
    if (!FuzzFolder().empty())
        nftw(FuzzFolder().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}   // namespace

const std::string& FuzzFolder()
{
    // Never destroyed: the removal at exit still reads it.
    static const std::string* folder = [] {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/velnor-fuzz.XXXXXX";
        if (!mkdtemp(pattern))
            return new std::string();
        std::atexit(RemoveFuzzFolder);
        return new std::string(pattern);
    }();
    return *folder;
}

std::string WriteFuzzFile(const uint8_t* data, size_t size, const char* name)
{
    if (FuzzFolder().empty())
        return std::string();
    std::string path = FuzzFolder() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return std::string();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path;
}

void RemoveFuzzFile(const std::string& path)
{
    if (!path.empty())
        unlink(path.c_str());
}
