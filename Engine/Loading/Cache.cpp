// Provisional cache: an in-memory list with the Retrieve contract. The
// disk log, freshness rule and exit rewrite replace it.
#include "Engine/Loading/Cache.h"

#include "Engine/Base/Trace.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/ResourceGetter.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/Message.h"
#include "Prefs/Model/Pref.h"

#include <cstring>

Cache Cache::cache;

bool Cache::cacheLine::IsValid() const { return resource != nullptr; }

void Cache::cacheLine::Remove()
{
    if (state >= 2 && resource) {
        resource->Release();
        resource = nullptr;
        state = 0;
    }
}

Cache::Cache() = default;

Cache::~Cache() { Shutdown(); }

void Cache::Init() {}

void Cache::SetResourceGetter(ResourceGetter* g)
{
    MutexLocker locker(lock);
    getter = g;
}

void Cache::ForgetResourceGetter(ResourceGetter* g)
{
    MutexLocker locker(lock);
    if (getter == g)
        getter = nullptr;
}

Cache::cacheLine* Cache::FindCacheLine(const char* url) VN_NO_THREAD_SAFETY_ANALYSIS
{
    for (cacheLine* l = lines; l; l = l->next)
        if (l->url.String() && std::strcmp(l->url.String(), url) == 0)
            return l;
    return nullptr;
}

Resource* Cache::Find(Url* url)
{
    MutexLocker locker(lock);
    for (cacheLine* l = lines; l; l = l->next)
        if (l->resource && l->state == 3 && std::strcmp(l->url.String(), url->String()) == 0)
            return l->resource;
    return nullptr;
}

bool Cache::AddResource(const char* url, Resource* r)
{
    MutexLocker locker(lock);
    cacheLine* line = FindCacheLine(url);
    bool created = false;
    if (!line) {
        line = new cacheLine;
        line->url.SetTo(url);
        line->state = 1;
        line->next = lines;
        lines = line;
        count++;
        created = true;
    }
    if (r) {
        r->Acquire();
        if (line->resource)
            line->resource->Release();
        line->resource = r;
        line->state = 3;
        return false;
    }
    return created || line->state == 0;
}

Resource* Cache::Retrieve(Url* url, bool async, bool reformat)
{
    if (Resource* found = Find(url))
        return found;
    const char* key = url->String();
    if (async) {
        if (AddResource(key, nullptr)) {
            BMessage request(kMsgGetImage);
            request.AddString("url", key);
            request.AddBool("reformat", reformat);
            ResourceGetter* g;
            {
                MutexLocker locker(lock);
                g = getter;
            }
            if (g)
                g->PostMessage(&request);
        }
        return nullptr;
    }
    const Protocol* p = url->GetProtocol();
    Resource* r = nullptr;
    if (p && !(p->hasHost && !Pref::Default.Online()) && p->getter) {
        if (p->getter(url, &r) != 0)
            DiagErr("%s error when downloading : %s\n", p->name, key);
    }
    if (!r) {
        url->SetError();
        return nullptr;
    }
    AddResource(key, r);
    if (r->location && r->location[0])
        url->SetLocation(r->location);
    return r;
}

void Cache::ClearAll()
{
    MutexLocker locker(lock);
    while (lines) {
        cacheLine* l = lines;
        lines = l->next;
        if (l->resource)
            l->resource->Release();
        delete l;
    }
}

void Cache::Shutdown()
{
    if (shutDown)
        return;
    shutDown = true;
    ClearAll();
}
