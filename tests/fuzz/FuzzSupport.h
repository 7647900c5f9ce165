#pragma once

// Shared by the fuzz targets: quiet engine state, and inputs split into
// pieces the way a reader meets them.

#include "Engine/Loading/Resource.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Turns every trace off, scripts off and the network off once, so a run
// measures the readers and not the diagnostics or name lookups.
void QuietEngine();

// A memory resource that hands its bytes to the reader in pieces of the
// sizes a seed picks (1 to 1000 bytes), so tokens, references and tags fall
// across the reader's block boundaries.
class ChunkedResource : public MemoryResource {
public:
    ChunkedResource(const uint8_t* data, size_t size, uint32_t seed);
    int ReadChar(char* buffer, unsigned long length) override;

private:
    uint32_t state;
};

// A private temporary folder for the run's files, made at the first call
// and removed with everything in it when the process exits; empty when it
// cannot be made.
const std::string& FuzzFolder();

// Writes bytes to a file of FuzzFolder(); its path, or empty. The file is
// removed by RemoveFuzzFile.
std::string WriteFuzzFile(const uint8_t* data, size_t size, const char* name);
void RemoveFuzzFile(const std::string& path);
