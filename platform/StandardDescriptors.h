// Descriptors 0, 1 and 2 as every library assumes them: open.
#pragma once

// Opens /dev/null on each of standard input, output and error that is closed, so that the next
// file the program opens cannot take one of those numbers and receive text meant for the user
// (a message written to "standard error" would land inside a JPEG file). Call it first thing in
// main, before any thread or file exists.
void OpenNullOnClosedStandardDescriptors();
