#pragma once

// A generated page as the resource the reader reads: its bytes in memory,
// in blocks of a megabyte, as a downloaded page would be.

#include "Engine/Loading/Resource.h"
#include "Platform/Core/DataIO.h"

#include <cstdint>
#include <string>

inline void LoadPage(MemoryResource& resource, const std::string& bytes)
{
    auto* io = new BMallocIO();
    io->SetBlockSize(1 << 20);
    io->Write(bytes.data(), bytes.size());
    io->Seek(0, SEEK_SET);
    resource.SetData(io);
    resource.size = static_cast<int32_t>(bytes.size());
}
