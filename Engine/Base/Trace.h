#pragma once

// The process-wide trace mask, its bits and the diagnostics helpers. Every
// diagnostic line goes through DiagOut (standard output) or DiagErr
// (standard error), which escape terminal control bytes (see
// Platform/Core/Diag.h, where the layers below the engine find them too).

#include "Platform/Core/Diag.h"

#include <atomic>
#include <cstdint>

// The bits of enableTrace. Each one switches a family of diagnostic lines
// (or, for the Debug menu's three, a way of drawing), as kTraceBits below
// says; a new bit gets a constant here and a row there.
constexpr uint32_t kTraceTagsAsText = 1u << 0;
constexpr uint32_t kTraceLinks = 1u << 1;
constexpr uint32_t kTraceStack = 1u << 3;
constexpr uint32_t kTraceLayout = 1u << 4;
constexpr uint32_t kTraceShell = 1u << 5;
constexpr uint32_t kTraceUrl = 1u << 6;
constexpr uint32_t kTraceCache = 1u << 7;
constexpr uint32_t kTraceImplicit = 1u << 8;
constexpr uint32_t kTraceTokens = 1u << 10;
constexpr uint32_t kTraceEvents = 1u << 11;
constexpr uint32_t kTraceHttpDates = 1u << 12;
constexpr uint32_t kTraceHttpBody = 1u << 13;
constexpr uint32_t kTraceHttp = 1u << 14;
constexpr uint32_t kTraceHttpHeaders = 1u << 15;
constexpr uint32_t kTraceBackgrounds = 1u << 16;
constexpr uint32_t kTracePops = 1u << 17;
constexpr uint32_t kTraceAttributes = 1u << 18;
constexpr uint32_t kTraceTokenizer = 1u << 19;
constexpr uint32_t kTraceTable = 1u << 21;
constexpr uint32_t kTraceExportFwt = 1u << 22;
constexpr uint32_t kTraceTableBorders = 1u << 23;
constexpr uint32_t kTraceGetter = 1u << 25;
constexpr uint32_t kTraceForms = 1u << 26;
constexpr uint32_t kTraceScripts = 1u << 27;

// The bits with a short name and what they switch, lowest first (the
// list --help prints).
struct TraceBit {
    uint32_t mask;
    const char* name;
    const char* what;
};

inline constexpr TraceBit kTraceBits[] = {
    {kTraceTagsAsText, "tags-as-text", "each tag shown as text in the page"},
    {kTraceLinks, "links", "links read"},
    {kTraceStack, "stack", "the reader's stack operations"},
    {kTraceLayout, "layout", "layout positions and updates"},
    {kTraceShell, "shell", "messages of the window, page view and toolbar"},
    {kTraceUrl, "url", "URL parsing, and the cache's self-test of it at start"},
    {kTraceCache, "cache", "disk cache"},
    {kTraceImplicit, "implicit", "tags closed implicitly"},
    {kTraceTokens, "tokens", "tokens read"},
    {kTraceEvents, "events", "the event queue"},
    {kTraceHttpDates, "http-dates", "HTTP dates"},
    {kTraceHttpBody, "http-body", "HTTP body transfer"},
    {kTraceHttp, "http", "HTTP exchange and connections"},
    {kTraceHttpHeaders, "http-headers", "every HTTP response header"},
    {kTraceBackgrounds, "backgrounds", "page and table backgrounds are filled (Debug menu)"},
    {kTracePops, "pops", "tag stack pops"},
    {kTraceAttributes, "attributes", "attribute decoding, and attributes never read"},
    {kTraceTokenizer, "tokenizer", "tokenizer"},
    {kTraceTable, "table", "table width distribution"},
    {kTraceExportFwt, "export-fwt", "a flag only the Debug menu reads"},
    {kTraceTableBorders, "table-borders", "table borders forced and drawn again (Debug menu)"},
    {kTraceGetter, "getter", "one line per synchronous getter call"},
    {kTraceForms, "forms", "form fields registered"},
    {kTraceScripts, "scripts", "script code run"},
};

constexpr bool TraceBitsAreSingleAndAscending()
{
    uint32_t last = 0;
    for (const TraceBit& b : kTraceBits) {
        if (b.mask <= last || (b.mask & (b.mask - 1)) != 0)
            return false;
        last = b.mask;
    }
    return true;
}
static_assert(TraceBitsAreSingleAndAscending(), "one bit a row, lowest first");

// The mask a process starts with: bits 16, 22 and 25 (0x02410000).
constexpr uint32_t kTraceAtStart = kTraceBackgrounds | kTraceExportFwt | kTraceGetter;

extern std::atomic<uint32_t> enableTrace;

inline bool TraceOn(uint32_t bits)
{
    return (enableTrace.load(std::memory_order_relaxed) & bits) != 0;
}
