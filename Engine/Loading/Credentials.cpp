/*
 * Keeps the installed asker in an atomic pointer; Ask loads it once, then tests and calls that
 * copy.
 */
#include "Engine/Loading/Credentials.h"

#include <atomic>

namespace {
std::atomic<Credentials::Asker> asker {nullptr};
}

void Credentials::SetAsker(Asker a) { asker.store(a); }

bool Credentials::Ask(const char* site, const char* realm, std::string* user, std::string* password)
{
    Asker a = asker.load();
    return a && a(site ? site : "", realm ? realm : "", user, password);
}
