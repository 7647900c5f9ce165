// The getter of the "http:" and "https:" rows of the protocol table: one
// exchange through a connection of ConnectionMgr::Default.
#include "Engine/Base/StrRef.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Http/ServerConnection.h"
#include "Engine/Loading/Cookies.h"
#include "Engine/Loading/DownloadSpool.h"
#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/PageArrival.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"

#include <cstdio>

namespace {

Resource* Exchange(ServerConnection* connection, Url* url, int* status)
{
    *status = 0;
    connection->OpenConnection(url);
    connection->PrepareHeader(url, true);
    connection->SendHeader(url);
    PageArrival::ReportStep(PageArrival::Step::kWaiting, url->Host());
    connection->ReadHeader(status);
    // The navigation the worker fetches, if this is it, saves what is no
    // page straight to the download folder; the connection forgets the
    // spool before it goes back to the pool.
    connection->SetDownloadSpool(DownloadSpool::OfThisThread());
    Resource* r = *status != 204 ? connection->GetData() : nullptr;
    connection->SetDownloadSpool(nullptr);
    return r;
}

ServerConnection* Connect(Url* url, ConnectionMgr::Reuse reuse)
{
    ServerConnection* connection = ConnectionMgr::Default.GetConnection(url, reuse);
    if (!connection) {
        DiagErr("Could not get connection to Server\n");
        if (!HasGetterReason())
            SetGetterReason("Could not get connection to Server");
    }
    return connection;
}

}   // namespace

int httpGetter(Url* url, Resource** result)
{
    *result = nullptr;
    ServerConnection* connection = Connect(url, ConnectionMgr::Reuse::Allowed);
    if (!connection)
        return -1;
    int status = 0;
    *result = Exchange(connection, url, &status);
    // A kept connection that ended (closed or reset) before a byte of the
    // answer: the server let it go idle and did not act on the request, so
    // it goes again, once, on a new connection, whatever its method (RFC
    // 9112 section 9.3.1). Once a byte of an answer has come it never goes
    // twice, and a stopped exchange not at all.
    if (!*result && connection->LostOnReuse() && !FetchAborted()) {
        if (TraceOn(kTraceHttp))
            DiagErr("Connection to %s:%d was closed by the server: asking again on a new one\n", url->Host(),
                int(url->Port()));
        ConnectionMgr::Default.ReleaseConnection(connection);
        connection = Connect(url, ConnectionMgr::Reuse::NewOnly);
        if (!connection)
            return -1;
        *result = Exchange(connection, url, &status);
    }

    StrRef reason;
    if (FetchAborted()) {
        // Whatever arrived before the stop is a cut page: it never reaches
        // the cache.
        if (*result) {
            (*result)->Acquire();
            (*result)->Release();
            *result = nullptr;
        }
        DiagErr("Reason : %s\n", kFetchStopped);
        SetGetterReason(kFetchStopped);
    } else if (!connection->Status(&reason)) {
        if (reason.IsEmpty())
            DiagErr("Unknown http reason\n");
        else
            DiagErr("Reason : %s\n", reason.String());
        if (!HasGetterReason())
            SetGetterReason(reason.IsEmpty() ? "Unknown http reason" : reason.String());
    } else if (status >= 400 && (!*result || (*result)->size == 0)) {
        // An error page without a body shows nothing: say what the server said.
        char text[64];
        std::snprintf(text, sizeof text, "The server answered with status %d", status);
        SetGetterReason(text);
    }
    reason.Free();
    // The cookies are stored once the connection is back in the pool: the
    // store may ask a person about them.
    std::vector<std::string> cookies = connection->TakeSetCookies();
    ConnectionMgr::Default.ReleaseConnection(connection);
    CookiesMgr::Default.TakeFromResponse(CookieTarget::Of(url), cookies);
    return *result ? 0 : -1;
}
