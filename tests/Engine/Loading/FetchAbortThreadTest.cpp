// Abandoning the exchange a worker runs: the socket it waits on is shut
// down from another thread, only while that exchange runs.
#include "Engine/Loading/FetchAbort.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(FetchAbortThreadTest, AbortWakesTheSocketOfTheRunningExchangeOnly)
{
    FetchAbort abort;
    EXPECT_TRUE(WatchSocket(3)) << "without a scope nothing is watched";
    EXPECT_FALSE(FetchAborted());
    {
        FetchAbort::Scope scope(&abort);
        abort.Abort();
        EXPECT_TRUE(FetchAborted());
        EXPECT_FALSE(WatchSocket(3)) << "an exchange abandoned before its socket opens gives up";
    }
    abort.Abort();   // nothing runs: the next exchange is not touched
    {
        FetchAbort::Scope scope(&abort);
        EXPECT_FALSE(FetchAborted());
    }

    // A receive blocked on the watched socket returns as soon as Abort runs.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    std::atomic<bool> watching{false};
    long received = 1;
    std::thread worker([&] {
        FetchAbort::Scope scope(&abort);
        bool watched = WatchSocket(pair[0]);
        watching = true;
        EXPECT_TRUE(watched);
        if (!watched)
            return;
        char c;
        received = long(recv(pair[0], &c, 1, 0));
        UnwatchSocket(pair[0]);
    });
    while (!watching)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));   // into the receive
    auto start = std::chrono::steady_clock::now();
    abort.Abort();
    worker.join();
    EXPECT_EQ(received, 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    close(pair[0]);
    close(pair[1]);

    // A worker going away: every later exchange is abandoned too.
    abort.AbortAll();
    FetchAbort::Scope later(&abort);
    EXPECT_TRUE(FetchAborted());
}
