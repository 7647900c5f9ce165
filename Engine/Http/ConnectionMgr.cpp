#include "Engine/Http/ConnectionMgr.h"

#include "Engine/Base/Trace.h"
#include "Engine/Http/HttpServerConnection.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/PageArrival.h"
#include "Engine/Loading/Url.h"
#include "Prefs/Model/Pref.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

ConnectionMgr ConnectionMgr::Default(10);

std::atomic<int> ConnectionMgr::timeoutMs{30000};
std::atomic<int32_t> ConnectionMgr::maxBodySize{256 * 1024 * 1024};
std::atomic<int> ConnectionMgr::idleTimeoutMs{15000};

namespace {

// The pool's Mutex as the standard lock interface, for the closer's waits.
struct MutexLock {
    // A reference only: making the adapter does not lock, and wait_until unlocks and relocks
    // through it.
    Mutex& mutex;
    void lock() VN_NO_THREAD_SAFETY_ANALYSIS { mutex.Lock(); }
    void unlock() VN_NO_THREAD_SAFETY_ANALYSIS { mutex.Unlock(); }
};

// How long a kept connection may wait: the pool's limit, and a little less
// than the server's own when it gave one, so that the server is not the
// first to close.
int KeepMs(int serverIdleMs)
{
    int keep = ConnectionMgr::IdleTimeout();
    // A server limit of 5000 ms gives 5000 - 1000 = 4000; one of 1000 gives 1000 - 500 = 500; 0
    // gives 0, which means not kept. A negative value means the server named no limit.
    if (serverIdleMs >= 0)
        keep = std::min(keep, serverIdleMs - std::min(1000, serverIdleMs / 2));
    return keep;
}

}   // namespace

// With zero slots nothing is kept and each released connection is closed. The array size is read
// from slotCount, so that member has to be initialised first.
ConnectionMgr::ConnectionMgr(int n) : slotCount(n > 0 ? n : 0), slots(new Slot[slotCount]()) {}

ConnectionMgr::~ConnectionMgr()
{
    std::thread ending;
    {
        MutexLocker locker(lock);
        stopping = true;
        // The thread is moved out under the lock but joined without it, because CloserLoop needs
        // the lock to see stopping and end.
        ending.swap(closer);
    }
    wake.notify_all();
    if (ending.joinable())
        ending.join();
    std::vector<ServerConnection*> kept;
    {
        MutexLocker locker(lock);
        // The closer has ended by now, so nothing else empties slots while all of them are taken.
        TakeExpired(&kept, true);
        delete[] slots;
        slots = nullptr;
        slotCount = 0;
    }
    Close(kept);
}

int ConnectionMgr::Pending() const
{
    MutexLocker locker(lock);
    return int(lent.size());
}

int ConnectionMgr::IdleCount() const
{
    MutexLocker locker(lock);
    int n = 0;
    // Counts filled slots, including one whose time is up but which has not been taken out yet.
    for (int i = 0; i < slotCount; i++)
        n += slots[i].connection != nullptr;
    return n;
}

void ConnectionMgr::CloseIdle()
{
    std::vector<ServerConnection*> kept;
    {
        MutexLocker locker(lock);
        // The closer is not woken: at its old deadline it finds the slots empty and ends.
        TakeExpired(&kept, true);
    }
    Close(kept);
}

// Call with lock held. Ownership passes to out, and a null connection marks the slot as free; the
// other slot fields keep old values that are not read until Keep refills them.
void ConnectionMgr::TakeExpired(std::vector<ServerConnection*>* out, bool all)
{
    Clock::time_point now = Clock::now();
    for (int i = 0; i < slotCount; i++) {
        Slot& s = slots[i];
        if (s.connection && (all || now >= s.closeAt)) {
            out->push_back(s.connection);
            s.connection = nullptr;
        }
    }
}

void ConnectionMgr::Close(const std::vector<ServerConnection*>& connections)
{
    for (ServerConnection* c : connections) {
        if (TraceOn(kTraceHttp))
            DiagOut("ConnectionMgr: closing idle connection to %s:%d\n", c->Host(), c->Port());
        c->CloseConnection();
        delete c;
    }
}

ServerConnection* ConnectionMgr::GetConnection(Url* url, Reuse reuse)
{
    // An empty proxy name is what a cleared preference field leaves: it
    // names no proxy, and looking it up would fail every request.
    bool hasName = false;
    std::string proxyName = Pref::Default.HttpProxyNameCopy(&hasName);
    bool useProxy = hasName && !proxyName.empty();
    int proxyPort = Pref::Default.HttpProxyPort();
    std::string route = useProxy ? proxyName + ":" + std::to_string(proxyPort) : "";

    ServerConnection* found = nullptr;
    std::vector<ServerConnection*> stale;
    {
        MutexLocker locker(lock);
        TakeExpired(&stale, false);
        for (int i = 0; i < slotCount && reuse == Reuse::Allowed && !found; i++) {
            Slot& s = slots[i];
            if (!s.connection || s.route != route || !s.connection->Match(url))
                continue;
            ServerConnection* c = s.connection;
            s.connection = nullptr;
            // A connection is parked only when no byte beyond its answer had
            // arrived (KeptAlive), and is checked again now: a close, or bytes
            // nobody asked for (a second answer), make it stale. Known limit:
            // an extra answer the server sends after this check, while the
            // next request is on its way, is taken for that request's answer,
            // and the connection stays one answer behind. HTTP/1.1 numbers
            // nothing, so no client can tell it from a slow right answer; a
            // server that does this is out of step with every client.
            if (c->StillOpen())
                found = c;
            else
                stale.push_back(c);
        }
        if (found)
            lent.push_back({found, route});
    }
    Close(stale);
    if (found) {
        if (TraceOn(kTraceHttp))
            DiagErr("Reuse connection to : %s:%d\n", url->Host(), int(url->Port()));
        return found;
    }

    // An IPv6 literal is looked up without its brackets.
    std::string lookup = useProxy ? proxyName : url->LookupHost();
    int port = useProxy ? proxyPort : int(url->Port());

    // getaddrinfo, unlike gethostbyname, is safe from several threads. Both
    // families are asked for (a host may have IPv6 addresses only); the
    // connection tries them in the order given.
    // A name, not an address written out, is looked up: the window says so.
    unsigned char literal[sizeof(in6_addr)];
    if (inet_pton(AF_INET, lookup.c_str(), literal) != 1 && inet_pton(AF_INET6, lookup.c_str(), literal) != 1)
        PageArrival::ReportStep(PageArrival::Step::kLookingUp, lookup.c_str());
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answers = nullptr;
    int rc = getaddrinfo(lookup.c_str(), nullptr, &hints, &answers);
    if (rc != 0 || !answers) {
        const char* reason = rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc);
        DiagErr("host %s : unknown host: %s\n", lookup.c_str(), reason);
        std::string words = std::string(useProxy ? "Unknown proxy host " : "Unknown host ") + lookup + " (" + reason + ")";
        SetGetterReason(words.c_str());
        if (answers)
            freeaddrinfo(answers);
        return nullptr;
    }
    if (port <= 0 || port > 65535) {
        DiagErr("ConnectionMgr::GetConnection: port %d of %s out of range\n", port, lookup.c_str());
        std::string words = "Port " + std::to_string(port) + " cannot be connected to";
        SetGetterReason(words.c_str());
        freeaddrinfo(answers);
        return nullptr;
    }
    std::vector<sockaddr_storage> addresses;
    for (addrinfo* a = answers; a; a = a->ai_next) {
        sockaddr_storage s {};
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            std::memcpy(&s, a->ai_addr, sizeof(sockaddr_in));
            reinterpret_cast<sockaddr_in*>(&s)->sin_port = htons(uint16_t(port));
        } else if (a->ai_family == AF_INET6 && a->ai_addrlen >= sizeof(sockaddr_in6)) {
            std::memcpy(&s, a->ai_addr, sizeof(sockaddr_in6));
            reinterpret_cast<sockaddr_in6*>(&s)->sin6_port = htons(uint16_t(port));
        } else {
            continue;
        }
        addresses.push_back(s);
    }
    freeaddrinfo(answers);

    if (TraceOn(kTraceHttp) && !addresses.empty())
        DiagErr("Connecting to : %s\n", AddressText(addresses[0]).c_str());
    ServerConnection* c = new HttpServerConnection(std::move(addresses), useProxy);
    MutexLocker locker(lock);
    lent.push_back({c, route});
    return c;
}

void ConnectionMgr::ReleaseConnection(ServerConnection* connection)
{
    if (!connection)
        return;
    int serverIdleMs = -1;
    int keepMs = connection->KeptAlive(&serverIdleMs) ? KeepMs(serverIdleMs) : 0;
    // Before another thread can take it, or the closer close it.
    if (keepMs > 0)
        connection->Park();
    std::vector<ServerConnection*> closing;
    bool kept = false;
    int left;
    {
        MutexLocker locker(lock);
        auto it = std::find_if(lent.begin(), lent.end(), [&](const Lent& l) { return l.connection == connection; });
        if (it != lent.end()) {
            std::string route = std::move(it->route);
            lent.erase(it);
            TakeExpired(&closing, false);
            if (keepMs > 0 && slotCount > 0 && !stopping) {
                Keep(connection, route, keepMs, &closing);
                kept = true;
            }
        } else {
            DiagErr("ConnectionMgr::ReleaseConnection: a connection this pool did not hand out\n");
        }
        left = int(lent.size());
    }
    Close(closing);
    if (kept) {
        if (TraceOn(kTraceHttp))
            DiagOut("ConnectionMgr: keeping connection to %s:%d for %d ms\n", connection->Host(), connection->Port(),
                keepMs);
    } else {
        connection->CloseConnection();
        delete connection;
    }
    if (TraceOn(kTraceHttp))
        DiagOut("ConnectionMgr: still %d connections pending\n", left);
}

// Call with lock held and at least one slot, or slot would stay null. An evicted connection goes
// to the caller for closing.
void ConnectionMgr::Keep(ServerConnection* connection, const std::string& route, int keepMs,
    std::vector<ServerConnection*>* evicted)
{
    // A free slot, else the one idle longest.
    Slot* slot = nullptr;
    for (int i = 0; i < slotCount; i++) {
        Slot& s = slots[i];
        if (!s.connection) {
            slot = &s;
            break;
        }
        // While no free slot has turned up, remembers the one with the earliest keptAt; a free
        // slot ends the search at once.
        if (!slot || s.keptAt < slot->keptAt)
            slot = &s;
    }
    if (slot->connection)
        evicted->push_back(slot->connection);
    Clock::time_point now = Clock::now();
    slot->connection = connection;
    slot->route = route;
    slot->keptAt = now;
    slot->closeAt = now + std::chrono::milliseconds(keepMs);

    if (!closerRunning) {
        // A closer that ended has left the lock for good; joining it here
        // cannot wait on this thread.
        if (closer.joinable())
            closer.join();
        closerRunning = true;
        closer = std::thread([this] { CloserLoop(); });
    } else {
        // The new deadline may come first: a closer waiting 15000 ms has to wait anew for one due
        // in 4000.
        wake.notify_all();
    }
}

// Sleeps until the earliest closeAt and closes what is due. It ends when stopping is set or no
// slot is filled, and the next Keep then starts a new thread.
void ConnectionMgr::CloserLoop()
{
    MutexLock adapter {lock};
    std::vector<ServerConnection*> expired;
    lock.Lock();
    for (;;) {
        if (stopping)
            break;
        bool any = false;
        Clock::time_point next = Clock::time_point::max();
        for (int i = 0; i < slotCount; i++) {
            if (slots[i].connection) {
                any = true;
                next = std::min(next, slots[i].closeAt);
            }
        }
        if (!any)
            break;
        // Releases the lock while waiting. An early wake does no harm, as TakeExpired checks the
        // times and the loop works out the deadline again.
        wake.wait_until(adapter, next);
        if (stopping)
            break;
        TakeExpired(&expired, false);
        if (!expired.empty()) {
            // closerRunning stays true meanwhile, so a Keep in this gap starts no second thread;
            // its slot is seen on the next pass.
            lock.Unlock();
            Close(expired);
            // Close has deleted these, so leaving them in the list would close them twice.
            expired.clear();
            lock.Lock();
        }
    }
    // Set under the lock as the last step, so Keep sees either a closer that will look at the
    // slots again or one that has finished.
    closerRunning = false;
    lock.Unlock();
}
