#pragma once

// Why the last fetch on this thread failed, in words for the user ("Could
// not connect to server"). A getter records it; the download worker takes
// it and passes it to its window with the download notice, so the status
// bar can say why a page did not come.

#include <string>

enum class GetterFailure {
    Failed,    // the resource could not be fetched
    Refused,   // the server was refused (its certificate was not accepted):
               // the load ends, with no way past it
};

void SetGetterReason(const char* reason, GetterFailure kind = GetterFailure::Failed);
// The reason recorded on this thread since the last call, then forgotten;
// empty when none. *kind (when given) says what kind of failure it was.
std::string TakeGetterReason(GetterFailure* kind = nullptr);
