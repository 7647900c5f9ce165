/*
 * Passes each question to the asker held in one atomic pointer. Every Ask method loads that
 * pointer once and calls through its copy, so the null test holds for the call; the asker must
 * outlive it, as nothing here owns it.
 */
#include "Engine/Browsing/FormAsker.h"

#include "Engine/Base/Trace.h"

#include <atomic>

namespace {
std::atomic<FormAsker*> installed{nullptr};
}

void FormAsker::Install(FormAsker* asker) { installed.store(asker); }

FormAsker* FormAsker::Installed() { return installed.load(); }

bool FormAsker::AskFile(const std::string& field, std::string* path)
{
    if (FormAsker* a = Installed())
        return a->ChooseFile(field, path);
    // *path stays as the caller left it.
    DiagErr("FormAsker: no file chosen for \"%s\": nobody to ask\n", field.c_str());
    return false;
}

bool FormAsker::AskSendAgain(const std::string& location)
{
    if (FormAsker* a = Installed())
        return a->SendAgain(location);
    DiagErr("FormAsker: the form is sent again to %s\n", location.c_str());
    return true;
}

bool FormAsker::AskSendUnsecure(const std::string& location)
{
    if (FormAsker* a = Installed())
        return a->SendUnsecure(location);
    DiagErr("FormAsker: the form goes unencrypted to %s\n", location.c_str());
    return true;
}
