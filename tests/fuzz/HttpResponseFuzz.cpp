// The HTTP response reader: the input is what a server answers, fed to a
// connection through a socket pair, the server hanging up after it. A
// response read to its end on a kept-alive connection is followed by a
// second exchange on what remains.
#include "Engine/Base/StrRef.h"
#include "Engine/Http/ConnectionMgr.h"
#include "Engine/Http/HttpServerConnection.h"
#include "Engine/Loading/Resource.h"
#include "Engine/Loading/Url.h"
#include "Platform/Core/DataIO.h"
#include "tests/fuzz/FuzzSupport.h"

#include <sys/socket.h>
#include <unistd.h>

#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietEngine();
    // Nothing here waits on a live server: the answer is all there.
    ConnectionMgr::SetTimeout(200);
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return 0;
    // The server's side writes from a thread of its own: an answer larger
    // than the socket's buffer waits for the reader. The reader closing
    // its end ends the writes.
    std::thread server([&] {
        for (size_t at = 0; at < size;) {
            ssize_t n = send(ends[1], data + at, size - at, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            at += size_t(n);
        }
        shutdown(ends[1], SHUT_WR);
    });

    UrlQuery query;
    query.SetUrl("http://fuzz.example/page");
    Url url(&query, nullptr, Url::NoLookup{});
    HttpServerConnection connection(sockaddr_in {}, false);
    connection.AdoptSocket(ends[0], &url);
    int idle = 0;
    for (int exchange = 0; exchange < 2; exchange++) {
        connection.OpenConnection(&url);
        connection.PrepareHeader(&url, true);
        connection.SendHeader(&url);
        int status = 0;
        connection.ReadHeader(&status);
        if (status != 204) {
            if (Resource* r = connection.GetData()) {
                char block[4096];
                if (r->Data() && r->Open())
                    while (r->ReadChar(block, sizeof block) > 0) {
                    }
                delete r;
            }
        }
        StrRef reason;
        connection.Status(&reason);
        reason.Free();
        if (!connection.KeptAlive(&idle))
            break;
    }
    connection.CloseConnection();
    server.join();
    close(ends[1]);
    return 0;
}
