// The command line of pictovert-cli: what it may hold, how it is read, and the help text.
#pragma once

#include "platform/Exceptions.h"

#include <cstdint>
#include <string>
#include <vector>

// What one run of pictovert-cli was asked to do.
struct CliOptions {
    bool help = false;
    std::uint8_t quality = 80;          // the window's first-start default
    std::string destination;            // the folder the JPEG files go to
    unsigned jobs = 0;                  // worker threads; 0 means one per available core
    bool noClobber = false;             // skip files whose output is already in the folder
    std::vector<std::string> files;     // source paths, byte strings as given
};

// A command line that cannot be run; what() says why, in one line.
class EUsageError : public Exception { using Exception::Exception; };

inline constexpr unsigned kMaxJobs = 1024;

// Reads the arguments after the program's own name. Throws EUsageError for anything that would
// otherwise be silently ignored or quietly changed (a quality outside 1 to 100, a missing folder,
// no files, an unknown option). A request for help wins over everything that follows it.
CliOptions ParseCommandLine(const std::vector<std::string>& args);

// The one-line synopsis, shown under a usage error, and the full text for --help.
const char* UsageSynopsis();
const char* HelpText();
