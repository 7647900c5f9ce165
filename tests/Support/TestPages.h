#pragma once

// Page text for tests.

#include <string>

// count paragraphs "<p>text 0</p>", "<p>text 1</p>", ...: a page long
// enough to scroll.
std::string Paragraphs(const std::string& text, int count);
