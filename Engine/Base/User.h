#pragma once

// The message sink: alerts and status texts. HTMLFrame derives from it.

enum msg_level_t { MSG_DEBUG = 0, MSG_INFO = 1, MSG_MSG = 2 };

// "debug", "info", "msg", indexed by msg_level_t.
extern const char* const kMsgLevelLabels[3];

class User {
public:
    virtual ~User() = default;
    // Default: "Alert: %s\n" on standard error.
    virtual void Alert(const char* text);
    // Default: "%s: %s\n" (level label, text) on standard error.
    virtual void Message(const char* text, msg_level_t level);
};
