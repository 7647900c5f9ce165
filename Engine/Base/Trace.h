#pragma once

// The process-wide trace mask and the diagnostics helpers. Every diagnostic
// line goes through DiagOut (standard output) or DiagErr (standard error):
// they escape terminal control bytes (ESC and the other C0 bytes except
// line feed and tab, and DEL) as "\xNN", so text from pages, URLs or the
// network cannot drive the terminal.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

// Initial value 0x02410000 (bits 16, 22 and 25).
extern std::atomic<uint32_t> enableTrace;

inline bool TraceOn(uint32_t bits)
{
    return (enableTrace.load(std::memory_order_relaxed) & bits) != 0;
}

void DiagOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DiagErr(const char* format, ...) __attribute__((format(printf, 1, 2)));
// perror with the same escaping: "%s: %s\n" with text and strerror(errno).
void DiagPerror(const char* text);

// The text with ESC, the other C0 bytes except line feed and tab, and DEL
// written as "\xNN" (lower-case hex): what DiagOut and DiagErr print.
std::string EscapeControls(const char* text, size_t length);
