/*
 * Deflates a whole string in memory with zlib, in a wrapper chosen by the coding; a failed setup
 * gives an empty string.
 */
#include "tests/Support/TestCompress.h"

#include <zlib.h>

#include <cstdio>

std::string Compress(const std::string& bytes, TestCoding coding)
{
    z_stream z {};
    // 15 + 16 asks zlib for a gzip wrapper, -15 for none at all.
    int windowBits = coding == TestCoding::Gzip ? 15 + 16 : coding == TestCoding::Zlib ? 15 : -15;
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        std::fprintf(stderr, "Compress: deflateInit2 failed\n");
        return std::string();
    }
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    char buffer[16384];
    int rc;
    // Z_OK means the buffer filled before the end; Z_STREAM_END leaves the loop.
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = deflate(&z, Z_FINISH);
        out.append(buffer, sizeof buffer - z.avail_out);
    } while (rc == Z_OK);
    deflateEnd(&z);
    return out;
}
