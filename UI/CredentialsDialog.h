#pragma once

// The shell's answers when a server asks for a user name and password:
// a modal dialog over the active browser window, or, for --auth, the
// same answer every time without asking.

#include <string>

// The dialog answers (a window run without --auth).
void InstallCredentialsDialog();
// user and password answer every request for them (--auth USER:PASSWORD).
void InstallFixedCredentials(const std::string& user, const std::string& password);
