/*
 * Writes alerts and messages as diagnostics, with "(null)" for a null text.
 */
#include "Engine/Base/User.h"

#include "Engine/Base/Trace.h"

const char* const kMsgLevelLabels[3] = {"debug", "info", "msg"};

void User::Alert(const char* text) { DiagErr("Alert: %s\n", text ? text : "(null)"); }

void User::Message(const char* text, msg_level_t level)
{
    int index = int(level);
    // A level outside the table, such as 3, is labelled "msg".
    const char* label = index >= 0 && index < 3 ? kMsgLevelLabels[index] : "msg";
    DiagErr("%s: %s\n", label, text ? text : "(null)");
}
