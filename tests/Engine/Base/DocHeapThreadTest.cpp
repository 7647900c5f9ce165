#include "Engine/Base/DocHeap.h"
#include "Engine/Base/RunArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

// Windows read and free documents at the same time: objects made one by
// one and arena chunks taken and given back on several threads stay apart.
TEST(DocHeapThreadTest, ThreadsMakeAndFreeObjectsAndChunksApart)
{
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 20; round++) {
                std::vector<unsigned char*> objects;
                RunArena arena;
                for (int i = 0; i < 2000; i++) {
                    size_t size = 16 + size_t(i % 7) * 40 + (i % 500 == 0 ? 100000 : 0);
                    auto* p = static_cast<unsigned char*>(DocHeap::AllocateObject(size));
                    std::memset(p, t + 1, size);
                    objects.push_back(p);
                    auto* q = static_cast<unsigned char*>(arena.Allocate(64));
                    std::memset(q, t + 1, 64);
                }
                for (unsigned char* p : objects) {
                    if (p[0] != t + 1 || p[15] != t + 1)
                        failures[t]++;
                    DocHeap::Release(p);
                }
                arena.Reset();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
}

// Large arenas on several threads while the provider's thread provides the
// pages of their chunks: what each writes stays, and their chunks go back
// once the provider is done with them.
TEST(DocHeapThreadTest, ArenasFillChunksWhileTheProviderThreadProvidesTheirPages)
{
    constexpr int kThreads = 3;
    size_t before = DocHeap::ChunkBytes();
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; t++) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 3; round++) {
                RunArena arena;
                std::vector<unsigned char*> blocks;
                for (int i = 0; i < 6000; i++) {   // past the 2 MB chunks
                    auto* p = static_cast<unsigned char*>(arena.Allocate(1024));
                    std::memset(p, t + round + 1, 1024);
                    blocks.push_back(p);
                }
                for (unsigned char* p : blocks)
                    if (p[0] != t + round + 1 || p[1023] != t + round + 1)
                        failures[t]++;
                arena.Reset();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; t++)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(DocHeap::ChunkBytes(), before);
}
