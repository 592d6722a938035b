// File descriptors: 0, 1 and 2 as every library assumes them (open), whole writes, and how many
// a process may have.
#pragma once

#include <cstddef>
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

// Raises the soft limit on open descriptors to the hard one: the soft default (1024) is kept low
// for old programs that use select(), which this one does not, and a batch on many cores keeps a
// few files open per job. Both programs call it at start.
void RaiseDescriptorLimit();

// How many more descriptors this process may open now: the soft limit less those open.
std::size_t FreeDescriptors();
