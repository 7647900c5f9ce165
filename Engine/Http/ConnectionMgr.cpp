#include "Engine/Http/ConnectionMgr.h"

#include "Engine/Base/Trace.h"
#include "Engine/Http/HttpServerConnection.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/Url.h"
#include "Prefs/Model/Pref.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>

ConnectionMgr ConnectionMgr::Default(10);

std::atomic<int> ConnectionMgr::timeoutMs{30000};
std::atomic<int32_t> ConnectionMgr::maxBodySize{256 * 1024 * 1024};

ConnectionMgr::ConnectionMgr(int n) : slotCount(n > 0 ? n : 0), slots(new ServerConnection*[slotCount]())
{
}

ConnectionMgr::~ConnectionMgr()
{
    MutexLocker locker(lock);
    for (int i = 0; i < slotCount; i++) {
        if (slots[i]) {
            slots[i]->CloseConnection();
            delete slots[i];
            slots[i] = nullptr;
        }
    }
    delete[] slots;
    slots = nullptr;
}

int ConnectionMgr::Pending() const
{
    MutexLocker locker(lock);
    return pending;
}

ServerConnection* ConnectionMgr::GetConnection(Url* url)
{
    {
        MutexLocker locker(lock);
        for (int i = 0; i < slotCount; i++) {
            if (slots[i] && slots[i]->Match(url)) {
                ServerConnection* c = slots[i];
                slots[i] = nullptr;
                pending++;
                if (TraceOn(0x4000))
                    DiagErr("Reuse connection to : %s:%d\n", url->Host(), int(url->Port()));
                return c;
            }
        }
    }

    // An empty proxy name is what a cleared preference field leaves: it
    // names no proxy, and looking it up would fail every request.
    bool hasName = false;
    std::string proxyName = Pref::Default.HttpProxyNameCopy(&hasName);
    bool useProxy = hasName && !proxyName.empty();
    std::string lookup = useProxy ? proxyName : std::string(url->Host());
    int port = useProxy ? Pref::Default.HttpProxyPort() : int(url->Port());

    // getaddrinfo, unlike gethostbyname, is safe from several threads. The
    // address field is IPv4, so only IPv4 answers are asked for.
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(lookup.c_str(), nullptr, &hints, &found);
    if (rc != 0 || !found) {
        const char* reason = rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc);
        DiagErr("host %s : unknown host: %s\n", lookup.c_str(), reason);
        std::string words = std::string(useProxy ? "Unknown proxy host " : "Unknown host ") + lookup + " (" + reason + ")";
        SetGetterReason(words.c_str());
        if (found)
            freeaddrinfo(found);
        return nullptr;
    }
    if (port <= 0 || port > 65535) {
        DiagErr("ConnectionMgr::GetConnection: port %d of %s out of range\n", port, lookup.c_str());
        freeaddrinfo(found);
        return nullptr;
    }
    sockaddr_in address {};
    std::memcpy(&address, found->ai_addr, sizeof address);
    freeaddrinfo(found);
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));

    if (TraceOn(0x4000)) {
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
        DiagErr("Connecting to : %s:%d\n", dotted, port);
    }
    {
        MutexLocker locker(lock);
        pending++;
    }
    return new HttpServerConnection(address, useProxy);
}

void ConnectionMgr::ReleaseConnection(ServerConnection* connection)
{
    if (!connection)
        return;
    int left;
    {
        MutexLocker locker(lock);
        left = --pending;
    }
    connection->CloseConnection();
    delete connection;
    if (TraceOn(0x4000))
        DiagOut("ConnectionMgr: still %d connections pending\n", left);
}
