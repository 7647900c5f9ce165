#pragma once

// The download worker: a looper thread ("Http worker", priority 10, queue
// of 100) owned by each frame. It fetches the URLs the cache posts to it
// ('GIMG') synchronously on its own thread, leaving the result in the cache,
// and tells its window ('ULDD') that a download has ended.

#include "Platform/Core/Looper.h"

constexpr uint32 kMsgGetImage = FourCC("GIMG");
constexpr uint32 kMsgDownloaded = FourCC("ULDD");

class ResourceGetter : public BLooper {
public:
    explicit ResourceGetter(BLooper* target);   // target not owned
    ~ResourceGetter() override;
    void MessageReceived(BMessage* message) override;

private:
    BLooper* target;
};
