#pragma once

// A real HTTP proxy for end-to-end tests: starts the system's tinyproxy
// (/usr/bin/tinyproxy) in the foreground on a free port of 127.0.0.1, with
// a generated configuration in a private temporary folder that allows only
// 127.0.0.1, and stops it in the destructor.
//
//   TinyProxy proxy;
//   ASSERT_TRUE(proxy.Ok()) << proxy.Log();
//   Pref::Default.SetHttpProxyName("127.0.0.1");
//   Pref::Default.SetHttpProxyPort(proxy.Port());

#include <string>
#include <sys/types.h>

class TinyProxy {
public:
    static constexpr const char* kProgram = "/usr/bin/tinyproxy";

    TinyProxy();
    ~TinyProxy();
    TinyProxy(const TinyProxy&) = delete;
    TinyProxy& operator=(const TinyProxy&) = delete;

    // True once the proxy accepts connections.
    bool Ok() const { return ready; }
    int Port() const { return port; }
    // What the proxy wrote (its log), for failure messages.
    std::string Log() const;
    void Stop();

private:
    bool Start();

    std::string dir;
    std::string logPath;
    pid_t pid = -1;
    int port = 0;
    bool ready = false;
};
