#pragma once

// Helpers shared by the HTTP client tests: one fetch through httpGetter with
// what it printed on standard error.

#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"

#include <memory>
#include <string>
#include <vector>

struct FetchResult {
    int rc = -1;
    std::unique_ptr<Resource> resource;
    std::string body;      // every byte of the resource's data
    std::string errors;    // what went to standard error meanwhile
    long elapsedMs = 0;
};

// Builds a Url (queued, so the cache does not fetch it itself) and runs
// httpGetter on it.
FetchResult Fetch(const std::string& location, ProtocolMethod method = kMethodGet,
    const std::vector<std::string>& params = {});

// A Url for tests that only build request heads.
std::unique_ptr<Url> MakeUrl(const std::string& location, ProtocolMethod method = kMethodGet,
    const std::vector<std::string>& params = {});

std::string BodyOf(Resource* r);

// Sets the proxy preferences for one test and puts the old ones back.
class ScopedProxy {
public:
    ScopedProxy(const char* name, int port);
    ~ScopedProxy();

private:
    bool hadName;
    std::string oldName;
    int oldPort;
};

// Shortens the connection time-out for one test.
class ScopedTimeout {
public:
    explicit ScopedTimeout(int ms);
    ~ScopedTimeout();

private:
    int old;
};
