#pragma once

// The pool of connections. GetConnection looks up the server (or the HTTP
// proxy named in the preferences) and hands out a new, unopened
// connection; ReleaseConnection closes and destroys it. Released
// connections are not kept, so every exchange opens its own connection; the
// slots only ever hold connections put there by the owner.
//
// Threads: ConnectionMgr::Default is shared by every download worker and
// window thread that fetches; its counter and slots are guarded by lock.

#include "Engine/Forward.h"
#include "Platform/Core/Mutex.h"

#include <atomic>
#include <cstdint>

class ServerConnection;

class ConnectionMgr {
public:
    static ConnectionMgr Default;   // 10 slots

    explicit ConnectionMgr(int n);
    ~ConnectionMgr();   // closes and frees every connection in a slot
    ConnectionMgr(const ConnectionMgr&) = delete;
    ConnectionMgr& operator=(const ConnectionMgr&) = delete;

    // A connection for url, not yet opened, or null when the name lookup
    // fails. The caller gives it back with ReleaseConnection.
    ServerConnection* GetConnection(Url* url);
    void ReleaseConnection(ServerConnection* connection);

    int Pending() const;

    // How long connect, send and each receive wait, in milliseconds
    // (30000 by default; tests shorten it).
    static int Timeout() { return timeoutMs.load(std::memory_order_relaxed); }
    static void SetTimeout(int ms) { timeoutMs.store(ms, std::memory_order_relaxed); }
    // The largest body kept, in bytes (256 MiB by default).
    static int32_t MaxBodySize() { return maxBodySize.load(std::memory_order_relaxed); }
    static void SetMaxBodySize(int32_t bytes) { maxBodySize.store(bytes, std::memory_order_relaxed); }

private:
    mutable Mutex lock;
    int pending VN_GUARDED_BY(lock) = 0;
    int slotCount;
    ServerConnection** slots VN_GUARDED_BY(lock);

    static std::atomic<int> timeoutMs;
    static std::atomic<int32_t> maxBodySize;
};
