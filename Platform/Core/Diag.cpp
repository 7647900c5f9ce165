#include "Platform/Core/Diag.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr size_t kBatchLimit = 64 * 1024;
// A run of this many identical lines or more is written once with its
// count; shorter runs are written out, so traces that happen to repeat a
// line or two read as they always did.
constexpr size_t kCollapsedRun = 10;

// The last line a batch wrote to one stream, held back while it repeats.
struct Held {
    std::string line;
    size_t repeats = 0;
    bool lineStart = true;   // the last piece written ended a line
};

struct Batch {
    int depth = 0;
    std::string lines;   // standard error, collected
    Held out, err;
};
thread_local Batch batch;

std::atomic<bool> outEnabled{true};

void Write(FILE* stream, const char* text, size_t length)
{
    if (stream == stderr) {
        batch.lines.append(text, length);
        if (batch.lines.size() >= kBatchLimit) {
            std::fwrite(batch.lines.data(), 1, batch.lines.size(), stderr);
            batch.lines.clear();
        }
        return;
    }
    std::fwrite(text, 1, length, stream);
}

// Writes the held line of a stream, with the count of its repeats.
void Release(FILE* stream, Held& held)
{
    if (held.line.empty())
        return;
    if (held.repeats + 1 >= kCollapsedRun) {
        std::string line = held.line;
        if (line.back() == '\n')
            line.pop_back();
        line += " (repeated " + std::to_string(held.repeats) + " times)\n";
        Write(stream, line.data(), line.size());
    } else {
        for (size_t i = 0; i <= held.repeats; i++)
            Write(stream, held.line.data(), held.line.size());
    }
    held.line.clear();
    held.repeats = 0;
}

bool NeedsEscape(unsigned char c) { return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7f; }

bool HasControls(const char* text, size_t length)
{
    for (size_t i = 0; i < length; i++)
        if (NeedsEscape(static_cast<unsigned char>(text[i])))
            return true;
    return false;
}

void Emit(FILE* stream, const char* text, size_t length)
{
    if (batch.depth > 0) {
        // A batch writes a run of identical whole lines once, with their
        // count; pieces of a line are written as they come.
        Held& held = stream == stderr ? batch.err : batch.out;
        bool whole = held.lineStart && length > 1 && text[length - 1] == '\n';
        if (whole && held.line.size() == length && std::memcmp(held.line.data(), text, length) == 0) {
            held.repeats++;
            return;
        }
        Release(stream, held);
        if (whole)
            held.line.assign(text, length);
        else
            Write(stream, text, length);
        if (length > 0)
            held.lineStart = text[length - 1] == '\n';
        return;
    }
    // One write per line, so lines from several threads do not mix.
    std::fwrite(text, 1, length, stream);
}

void WriteEscaped(FILE* stream, const char* format, va_list args)
{
    char small[1024];
    va_list again;
    va_copy(again, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (size_t(n) < sizeof small) {
        va_end(again);
        // Most lines hold no control byte: they are written as formatted.
        if (!HasControls(small, size_t(n)))
            Emit(stream, small, size_t(n));
        else {
            std::string line = EscapeControls(small, size_t(n));
            Emit(stream, line.data(), line.size());
        }
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    std::string line = EscapeControls(big.data(), size_t(n));
    Emit(stream, line.data(), line.size());
}

}   // namespace

std::string EscapeControls(const char* text, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (NeedsEscape(c)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += char(c);
        }
    }
    return out;
}

DiagBatch::DiagBatch() { batch.depth++; }

DiagBatch::~DiagBatch()
{
    if (--batch.depth == 0)
        DiagFlush();
}

void DiagFlush()
{
    Release(stdout, batch.out);
    Release(stderr, batch.err);
    if (batch.lines.empty())
        return;
    std::fwrite(batch.lines.data(), 1, batch.lines.size(), stderr);
    batch.lines.clear();
}

void SetDiagOutEnabled(bool on) { outEnabled.store(on, std::memory_order_relaxed); }

bool DiagOutEnabled() { return outEnabled.load(std::memory_order_relaxed); }

void DiagOut(const char* format, ...)
{
    // Quiet costs nothing: the line is not even formatted.
    if (!outEnabled.load(std::memory_order_relaxed))
        return;
    va_list args;
    va_start(args, format);
    WriteEscaped(stdout, format, args);
    va_end(args);
}

void DiagErr(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteEscaped(stderr, format, args);
    va_end(args);
}

void KnownOutput(KnownStream stream, const char* format, ...)
{
    // Standard output is quiet in a window unless traces were asked for,
    // for the fixed lines as for the traces.
    if (stream == KnownStream::kOut && !outEnabled.load(std::memory_order_relaxed))
        return;
    va_list args;
    va_start(args, format);
    WriteEscaped(stream == KnownStream::kErr ? stderr : stdout, format, args);
    va_end(args);
}

void DiagPerror(const char* text)
{
    int saved = errno;
    DiagErr("%s: %s\n", text ? text : "", std::strerror(saved));
    errno = saved;
}
