/*
 * Runs one HTTP fetch for a test and gathers its outcome, and swaps global settings for the length
 * of a scope. Fetch builds its Url through MakeUrl, hands it to httpGetter and drains the resource
 * with BodyOf. The scoped classes save a setting when constructed and write it back when
 * destroyed, so they must outlive the fetch they are to affect.
 */
#include "tests/Engine/Http/HttpTestUtil.h"

#include "Engine/Http/ConnectionMgr.h"
#include "Platform/Core/DataIO.h"
#include "Prefs/Model/Pref.h"

#include <gtest/gtest.h>

#include <chrono>

std::unique_ptr<Url> MakeUrl(const std::string& location, ProtocolMethod method,
    const std::vector<std::string>& params)
{
    UrlQuery query;
    query.SetUrl(location.c_str());
    query.method = method;
    for (const std::string& p : params)
        query.AddParam(p.c_str());
    return std::make_unique<Url>(&query, nullptr, true, false);
}

std::string BodyOf(Resource* r)
{
    std::string body;
    if (!r || !r->Data())
        return body;
    BPositionIO* io = r->Data();
    off_t at = 0;
    char buffer[4096];
    for (;;) {
        // Each read starts where the last ended: 5000 bytes come as 4096, then 904, then a 0 that
        // ends the loop. An error ends it too, keeping the bytes read so far.
        ssize_t n = io->ReadAt(at, buffer, sizeof buffer);
        if (n <= 0)
            break;
        body.append(buffer, size_t(n));
        at += n;
    }
    return body;
}

FetchResult Fetch(const std::string& location, ProtocolMethod method, const std::vector<std::string>& params)
{
    FetchResult f;
    std::unique_ptr<Url> url = MakeUrl(location, method, params);
    Resource* r = nullptr;
    auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    f.rc = httpGetter(url.get(), &r);
    f.errors = testing::internal::GetCapturedStderr();
    f.elapsedMs = long(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start).count());
    // The result owns the resource from here on; r stays valid for BodyOf.
    f.resource.reset(r);
    f.body = BodyOf(r);
    return f;
}

ScopedProxy::ScopedProxy(const char* name, int port)
{
    // hadName tells an unset name from an empty one, so the destructor can put back null.
    oldName = Pref::Default.HttpProxyNameCopy(&hadName);
    oldPort = Pref::Default.HttpProxyPort();
    Pref::Default.SetHttpProxyName(name);
    Pref::Default.SetHttpProxyPort(port);
}

ScopedProxy::~ScopedProxy()
{
    Pref::Default.SetHttpProxyName(hadName ? oldName.c_str() : nullptr);
    Pref::Default.SetHttpProxyPort(oldPort);
}

ScopedTimeout::ScopedTimeout(int ms) : old(ConnectionMgr::Timeout()) { ConnectionMgr::SetTimeout(ms); }
ScopedTimeout::~ScopedTimeout() { ConnectionMgr::SetTimeout(old); }
