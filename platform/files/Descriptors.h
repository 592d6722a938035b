// File descriptors: 0, 1 and 2 as every library assumes them (open), and whole writes.
#pragma once

#include <string_view>

// Opens /dev/null on each of standard input, output and error that is closed, so that the next
// file the program opens cannot take one of those numbers and receive text meant for the user
// (a message written to "standard error" would land inside a JPEG file). Call it first thing in
// main, before any thread or file exists.
void OpenNullOnClosedStandardDescriptors();

// Writes all of `text` to `fd` in as few write calls as the system allows (one, for a pipe and a
// line shorter than its atomic size), retrying after interruptions. False when a write failed
// (a closed or broken pipe, a full disk): what is left of the text is not written.
bool WriteAll(int fd, std::string_view text);
