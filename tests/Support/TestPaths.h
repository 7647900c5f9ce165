#pragma once

// Paths for tests: fixtures in the source tree and private temporary folders.

#include <string>

std::string FixturePath(const char* relative);
// Creates a new folder under /tmp; empty on failure.
std::string MakeTempDir(const char* prefix);
