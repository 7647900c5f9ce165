#pragma once

// The disk cache: the single door through which the browser obtains
// resources. One line per URL text; lines from the log read at start (state
// 2, on disk) and lines fetched during the run (state 3, in memory). Cache
// files and the log are written at exit.
//
// Threads: used from window threads (Find, asynchronous Retrieve) and from
// every download worker (synchronous Retrieve); the list is guarded by lock.

#include "Engine/Base/StrRef.h"
#include "Engine/Forward.h"
#include "Platform/Core/Mutex.h"

class Cache {
public:
    static Cache cache;

    struct cacheLine {
        cacheLine* next = nullptr;
        StrRef url;
        int reserved = 0;
        int state = 0;   // 0 expired/removed, 1 pending, 2 on disk, 3 in memory
        Resource* resource = nullptr;   // one reference held by the line
        bool IsValid() const;
        void Remove();
    };

    Cache();
    ~Cache();   // writes the cache files and the log (see Shutdown)

    void Init();
    void SetResourceGetter(ResourceGetter* getter);
    // Forgets getter if it is the current one (a frame being destroyed).
    void ForgetResourceGetter(ResourceGetter* getter);
    Resource* Find(Url* url);
    bool AddResource(const char* url, Resource* resource);
    Resource* Retrieve(Url* url, bool async, bool reformat);
    cacheLine* FindCacheLine(const char* url);
    void ClearAll();
    // Writes the files and the log now and empties the cache; the
    // destructor does nothing more afterwards. Called when the last window
    // closes, after the download workers have stopped.
    void Shutdown();

private:
    Mutex lock;
    cacheLine* lines VN_GUARDED_BY(lock) = nullptr;
    int count VN_GUARDED_BY(lock) = 0;
    ResourceGetter* getter VN_GUARDED_BY(lock) = nullptr;
    bool shutDown = false;
};
