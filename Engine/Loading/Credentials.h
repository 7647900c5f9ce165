#pragma once

// Where the answer comes from when a server asks for a user name and
// password ("401" with "WWW-Authenticate: Basic"): the browser window's
// dialog, or a fixed answer given on the command line (--auth). The shell
// installs its asker once at start; without one nothing is answered.
//
// Threads: SetAsker before any window navigates; Ask from window threads.

#include <string>

class Credentials {
public:
    // True with *user and *password filled when an answer is given.
    typedef bool (*Asker)(const char* site, const char* realm, std::string* user, std::string* password);

    static void SetAsker(Asker asker);
    // site: the URL asked for, without user info; realm: the server's words.
    static bool Ask(const char* site, const char* realm, std::string* user, std::string* password);
};
