// The getter of the "http:" row of the protocol table: one exchange through
// a connection of ConnectionMgr::Default.
#include "Engine/Base/StrRef.h"
#include "Engine/Base/Trace.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Http/ServerConnection.h"
#include "Engine/Loading/FetchAbort.h"
#include "Engine/Loading/GetterReason.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"

#include <cstdio>

int httpGetter(Url* url, Resource** result)
{
    *result = nullptr;
    ServerConnection* connection = ConnectionMgr::Default.GetConnection(url);
    if (!connection) {
        DiagErr("Could not get connection to Server\n");
        if (!HasGetterReason())
            SetGetterReason("Could not get connection to Server");
        return -1;
    }
    int status = 0;
    connection->OpenConnection(url);
    connection->PrepareHeader(url, true);
    connection->SendHeader(url);
    connection->ReadHeader(&status);
    if (status != 204)
        *result = connection->GetData();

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
    ConnectionMgr::Default.ReleaseConnection(connection);
    return *result ? 0 : -1;
}
