/*
 * Asks libpsl's built-in list about a host name, after setting IP addresses aside, since their
 * dots do not separate domain labels.
 */
#include "Engine/Loading/PublicSuffix.h"

#include <arpa/inet.h>
#include <libpsl.h>

namespace {

bool IsIpAddress(const std::string& host)
{
    unsigned char address[16];
    return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}   // namespace

bool IsPublicSuffix(const std::string& domain)
{
    const psl_ctx_t* list = psl_builtin();
    if (!list || domain.empty() || IsIpAddress(domain))
        return false;
    // Without PSL_TYPE_NO_STAR_RULE the list's default rule would make an unlisted name such as
    // "intranet" a suffix.
    return psl_is_public_suffix2(list, domain.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

std::string SiteOf(const std::string& host)
{
    const psl_ctx_t* list = psl_builtin();
    if (!list || IsIpAddress(host))
        return host;
    const char* site = psl_registrable_domain(list, host.c_str());
    return site ? std::string(site) : host;
}
