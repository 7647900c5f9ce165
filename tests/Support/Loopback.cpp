/*
 * Each function binds a loopback address, listens and reports the port the kernel chose; the
 * caller owns the descriptor returned and must close it.
 */
#include "tests/Support/Loopback.h"

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

int ListenOnLoopback(int backlog, int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("ListenOnLoopback: socket");
        return -1;
    }
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The zeroed sin_port asks the kernel for any free port, and getsockname then overwrites a
    // with the one it picked. On failure *port is left untouched.
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        // Printed before close, which may overwrite errno.
        std::perror("ListenOnLoopback: bind");
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

int ListenOnLoopback6(int backlog, int* port)
{
    int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::perror("ListenOnLoopback6: socket");
        return -1;
    }
    int only = 1;
    // Keeps this socket to IPv6, so that it does not also claim the port for IPv4.
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_in6 a {};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_loopback;
    socklen_t len = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        std::perror("ListenOnLoopback6: bind");
        close(fd);
        return -1;
    }
    *port = ntohs(a.sin6_port);
    return fd;
}
