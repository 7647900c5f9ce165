#pragma once

// The pages reached in the browser windows, kept for the Go menu as
// bookmark files in the History folder: one file per location, whose
// modification time is the last visit (the menu lists them newest first).
// At most kMaxEntries are kept; entries older than the "days in Go menu"
// preference are removed at start (Prune). Only bookmark files are ever
// removed: anything else a person put in the folder stays.
//
// Recording is off until switched on: the windowed browser records, while
// pictures rendered without a display leave the folder alone.
//
// Thread: the GUI thread.

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace VisitedPages {

constexpr size_t kMaxEntries = 50;

void SetRecording(bool on);
bool Recording();
// The History folder on this machine.
std::string Folder();

// The locations of the entries, newest first.
std::vector<std::string> Locations();
// Records a visit of url now (title may be null: the url names it); false
// when recording is off or the file cannot be written.
bool Record(const char* url, const char* title);
// Removes the entries last visited more than days days before now, then
// the oldest past kMaxEntries. Returns how many were removed.
int Prune(int days, time_t now);

}   // namespace VisitedPages
