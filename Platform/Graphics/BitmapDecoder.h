#pragma once

// BitmapDecoder: decodes pictures on a few background threads, so that the
// thread that shows them never waits for a decoder. A request hands over the
// encoded bytes (or names a file to read) with an admission test (see
// BTranslationUtils::Admission) and a call to make when the job is over;
// both run on the decoding thread. The requester keeps the DecodeJob and
// reads its result once IsOver says so.
//
// Threads: Decode may be called from any thread; the jobs run on at most
// kThreads threads of the decoder, in the order they were asked for. The
// threads start with the first job and end when the program does.

#include "Platform/Graphics/TranslationUtils.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

class DecodeJob {
public:
    using Outcome = BTranslationUtils::Outcome;

    // True once the decoder is done with the job (result readable).
    bool IsOver() const { return over.load(std::memory_order_acquire); }
    // Valid once over.
    Outcome GetOutcome() const { return outcome; }
    // The picture once over and decoded, handed over once; null otherwise.
    std::unique_ptr<BBitmap> TakeBitmap();

private:
    friend class BitmapDecoder;
    void Run();

    std::string bytes;   // the encoded picture, or empty with a path
    std::string path;
    BTranslationUtils::Admission admit;
    std::function<void()> finished;
    std::unique_ptr<BBitmap> bitmap;
    Outcome outcome = Outcome::kUndecodable;
    std::atomic<bool> over{false};
};

class BitmapDecoder {
public:
    static constexpr int kThreads = 3;

    // Queues bytes (the whole encoded picture) for decoding.
    static std::shared_ptr<DecodeJob> Decode(std::string bytes, BTranslationUtils::Admission admit,
        std::function<void()> finished);
    // Queues the picture file at path; the decoding thread reads it.
    static std::shared_ptr<DecodeJob> DecodeFile(std::string path, BTranslationUtils::Admission admit,
        std::function<void()> finished);

    // Jobs queued or being decoded now.
    static int Pending();
    // Waits until no job is queued or being decoded (tests, benchmarks).
    static void WaitIdle();
};
