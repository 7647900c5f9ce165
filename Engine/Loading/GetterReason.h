#pragma once

// Why the last fetch on this thread failed, in words for the user ("Could
// not connect to server"). A getter records it; the download worker takes
// it and passes it to its window with the download notice, so the status
// bar can say why a page did not come.

#include <string>

void SetGetterReason(const char* reason);
// True when a reason has been recorded on this thread since the last take:
// a step that knows more (the name lookup, the connect) says it first.
bool HasGetterReason();
// The reason recorded on this thread since the last call, then forgotten;
// empty when none.
std::string TakeGetterReason();
