#pragma once

// A readable dump of a formatter's element tree, one line per element in
// document order, indented by depth:
//   "<id> <name> ^<parent> x=<x> y=<y> w=<w> h=<h> '<text>'"
// Ids are counted from the document's first element (1), so dumps do not
// depend on how many elements were made before. Used by tests and by
// developers tracing a layout.

#include "Engine/Forward.h"

#include <string>

enum class DumpBoxes { kNo, kYes };

std::string DumpElements(const DocElem* root, DumpBoxes boxes);
