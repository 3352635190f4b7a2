// The loading of one organ description file, and the pieces of it that are
// worth naming on their own.
#pragma once
#include <ctime>
#include <string>

struct Organ;

// The whole loading sequence of one organ description file.
void loadOrgan(Organ& organ, const char* path);

// The combination file of an organ file: its extension replaced by ".ORG",
// or ".ORG" appended when the file name has none (orgues\nef.wri ->
// orgues\nef.ORG). Only the file name's own dot counts, not a folder's.
std::string combinationPathFor(const std::string& organPath);

// The organ's short name on the combination file button: the file name
// without its folder and extension.
std::string combinationLabelFor(const std::string& organPath);

// One line of the load log "registre.dat", line feed included.
std::string loadLogLine(const std::string& organPath, const std::tm& when);

// Appends the load log line for this load; a log that cannot be opened is
// skipped and the load goes on.
void appendLoadLog(const char* organPath);

// Appends one line of its own to the load log (a note about this run, such
// as the real-time rights it lacks); Windows-1252, without its line feed.
void appendLoadLogNote(const std::string& line);
