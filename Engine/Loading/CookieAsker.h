#pragma once

// What the cookie store asks when the "When a new cookie is received"
// preference says Ask: the user interface installs an asker
// (CookiesMgr::SetAsker) that puts the question to a person.
//
// Threads: Ask is called on the download worker that received the cookie,
// never with the store's lock held, possibly from several workers at once.
// It may block that worker while the person decides, but must return
// within a time limit of its own choosing, and at once (kReject) when the
// calling thread's exchange is abandoned (FetchAborted), so that closing a
// window or quitting is never held up by a question nobody answers.

#include <cstdint>
#include <string>

struct CookieQuestion {
    std::string site;     // the registrable domain the cookie comes from
    std::string host;     // the host that sent it
    std::string name;
    std::string value;
    std::string domain;   // the domain it would apply to
    std::string path;
    bool session = true;  // lasts until the browser quits
    int64_t expires = 0;  // seconds since the epoch, when not a session cookie
    bool secure = false;
};

enum class CookieAnswer { kAccept, kReject };

class CookieAsker {
public:
    virtual ~CookieAsker() = default;
    // The person's answer; *remember tells that it holds for every later
    // cookie of the same site.
    virtual CookieAnswer Ask(const CookieQuestion& question, bool* remember) = 0;
};
