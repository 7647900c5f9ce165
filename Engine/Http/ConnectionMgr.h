#pragma once

// The pool of connections. GetConnection hands out a kept connection to the
// same scheme, host and port when the pool holds one that is still open
// ("Reuse connection to : host:port"), else looks up the server (or the HTTP
// proxy named in the preferences) and hands out a new, unopened connection.
// ReleaseConnection keeps a connection whose response was kept alive in a
// free slot and closes and destroys any other. A kept connection is closed
// after IdleTimeout() without use (or sooner when the server said so), and
// the one idle longest makes room when every slot is taken.
//
// Threads: ConnectionMgr::Default is shared by every download worker and
// window thread that fetches; its counter and slots are guarded by lock. A
// connection handed out belongs to the thread that took it until it gives it
// back. A closer thread, started when a connection is first kept, closes
// idle connections on time.

#include "Engine/Forward.h"
#include "Platform/Core/Mutex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class ServerConnection;

class ConnectionMgr {
public:
    static ConnectionMgr Default;   // 10 slots

    explicit ConnectionMgr(int n);
    ~ConnectionMgr();   // stops the closer; closes and frees every kept connection
    ConnectionMgr(const ConnectionMgr&) = delete;
    ConnectionMgr& operator=(const ConnectionMgr&) = delete;

    enum class Reuse { Allowed, NewOnly };
    // A connection for url, or null when the name lookup fails. The caller
    // gives it back with ReleaseConnection. NewOnly skips the kept ones (a
    // request repeated after a kept connection failed).
    ServerConnection* GetConnection(Url* url, Reuse reuse = Reuse::Allowed);
    void ReleaseConnection(ServerConnection* connection);

    int Pending() const;
    // Connections kept in the slots now.
    int IdleCount() const;
    // Closes every kept connection now (a test's clean start; a bench
    // counting the connections it opened).
    void CloseIdle();

    // How long one exchange may take up to the end of its response head,
    // connect and TLS handshake included, in milliseconds (30000 by
    // default; tests shorten it); a body then has as long again for each
    // 64 KiB of it.
    static int Timeout() { return timeoutMs.load(std::memory_order_relaxed); }
    static void SetTimeout(int ms) { timeoutMs.store(ms, std::memory_order_relaxed); }
    // The largest body kept, in bytes (256 MiB by default).
    static int32_t MaxBodySize() { return maxBodySize.load(std::memory_order_relaxed); }
    static void SetMaxBodySize(int32_t bytes) { maxBodySize.store(bytes, std::memory_order_relaxed); }
    // How long a kept connection may stay unused, in milliseconds (15000 by
    // default); 0 keeps none.
    static int IdleTimeout() { return idleTimeoutMs.load(std::memory_order_relaxed); }
    static void SetIdleTimeout(int ms) { idleTimeoutMs.store(ms, std::memory_order_relaxed); }

private:
    typedef std::chrono::steady_clock Clock;
    // A connection handed out, with the proxy it goes through ("name:port",
    // "" when direct): kept, it serves only requests that would take the
    // same way.
    struct Lent {
        ServerConnection* connection;
        std::string route;
    };
    struct Slot {
        ServerConnection* connection = nullptr;   // owned while here
        std::string route;
        Clock::time_point keptAt;
        Clock::time_point closeAt;
    };

    // Moves every kept connection whose time is up (every one with all
    // true) to out, for the caller to close outside the lock.
    void TakeExpired(std::vector<ServerConnection*>* out, bool all) VN_REQUIRES(lock);
    static void Close(const std::vector<ServerConnection*>& connections);
    void Keep(ServerConnection* connection, const std::string& route, int keepMs,
        std::vector<ServerConnection*>* evicted) VN_REQUIRES(lock);
    void CloserLoop();

    mutable Mutex lock;
    std::vector<Lent> lent VN_GUARDED_BY(lock);   // handed out, not yet returned
    int slotCount;
    Slot* slots VN_GUARDED_BY(lock);

    std::condition_variable_any wake;
    std::thread closer;          // started and joined under lock
    bool closerRunning VN_GUARDED_BY(lock) = false;
    bool stopping VN_GUARDED_BY(lock) = false;

    static std::atomic<int> timeoutMs;
    static std::atomic<int32_t> maxBodySize;
    static std::atomic<int> idleTimeoutMs;
};
