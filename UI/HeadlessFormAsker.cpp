/*
 * Answers from a list fixed at construction or with a constant yes, so nothing here waits for a
 * person and a repeated question gets the same answer.
 */
#include "UI/HeadlessFormAsker.h"

#include "Engine/Base/Trace.h"

HeadlessFormAsker::HeadlessFormAsker(std::vector<std::pair<std::string, std::string>> f) : files(std::move(f)) {}

bool HeadlessFormAsker::ChooseFile(const std::string& field, std::string* path)
{
    // Searched backwards, so the last pair for a name is met first: given a=1 then a=2, field a
    // gets 2.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        if (it->first == field) {
            *path = it->second;
            DiagErr("velnor: the file field \"%s\" gets %s (--file)\n", field.c_str(), path->c_str());
            return true;
        }
    }
    // path keeps whatever the caller had in it, so only the result tells that no file was found.
    DiagErr("velnor: no file chosen for the file field \"%s\" (no --file %s=PATH)\n", field.c_str(), field.c_str());
    return false;
}

bool HeadlessFormAsker::SendAgain(const std::string& location)
{
    DiagErr("velnor: reloading %s sends its form again (a headless run says yes)\n", location.c_str());
    return true;
}

bool HeadlessFormAsker::SendUnsecure(const std::string& location)
{
    DiagErr("velnor: the form goes to %s unencrypted (a headless run says yes)\n", location.c_str());
    return true;
}
