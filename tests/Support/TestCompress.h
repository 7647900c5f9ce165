#pragma once

// Compressed bodies for tests, made with zlib: gzip, the zlib format (what
// HTTP calls deflate) and bare deflate data.

#include <string>

enum class TestCoding { Gzip, Zlib, RawDeflate };

std::string Compress(const std::string& bytes, TestCoding coding);
