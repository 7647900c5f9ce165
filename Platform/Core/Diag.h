#pragma once

// Diagnostic lines for every layer. DiagOut writes to standard output,
// DiagErr to standard error; both escape terminal control bytes (ESC and the
// other C0 bytes except line feed and tab, and DEL) as "\xNN", so text from
// pages, URLs, file names or the network cannot drive the terminal. Each
// line is written in one piece, so lines from several threads do not mix.

#include <cstddef>
#include <string>

void DiagOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DiagErr(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Fixed lines the browser prints whatever the trace mask, word for word:
// people and scripts that read its output know them, so they are part of
// its known output even where they read like leftovers of debugging
// ("XXX ~UrlText() locking"). Keeping them on this one helper keeps them
// apart from the diagnostics that explain a fault, and from being tidied
// away. Written as DiagOut (kOut) or DiagErr (kErr) writes them.
enum class KnownStream { kOut, kErr };
void KnownOutput(KnownStream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether DiagOut writes at all (on at start). A browser showing windows
// keeps standard output quiet until asked (--trace, the Debug menu); the
// headless runner leaves it on, as scripts read its traces. Any thread.
void SetDiagOutEnabled(bool on);
bool DiagOutEnabled();
// perror with the same escaping: "%s: %s\n" with text and strerror(errno).
void DiagPerror(const char* text);

// Lines written to standard error by this thread while a DiagBatch lives
// are collected and written together when the outermost batch ends (or when
// 64 KiB have gathered), so a page full of warnings costs a few writes
// instead of one system call per line. The order of the lines on standard
// error is kept. A run of ten or more identical lines on either stream is
// written once, as the line followed by " (repeated N times)", so a page
// repeating one fault a hundred thousand times writes one line. DiagFlush writes what is
// collected now (assertions call it before they abort).
class DiagBatch {
public:
    DiagBatch();
    ~DiagBatch();
    DiagBatch(const DiagBatch&) = delete;
    DiagBatch& operator=(const DiagBatch&) = delete;
};
void DiagFlush();

// The text with ESC, the other C0 bytes except line feed and tab, and DEL
// written as "\xNN" (lower-case hex): what DiagOut and DiagErr print.
std::string EscapeControls(const char* text, size_t length);
