// The command line of pictovert-cli: what it may hold, how it is read, and the help text.
#pragma once

#include "convert/ConversionOptions.h"
#include "convert/Quality.h"
#include "platform/Exceptions.h"
#include "platform/Language.h"

#include <cstdint>
#include <string>
#include <vector>

struct BatchSummary;

// How much pictovert-cli says on standard error besides the refused and failed files.
enum class Verbosity { Quiet, Normal, Verbose };

// What one run of pictovert-cli was asked to do.
struct CliOptions {
    bool help = false;
    bool version = false;
    Verbosity verbosity = Verbosity::Normal;
    Quality quality;                 // the window's first-start default unless -q is given
    std::string destination;         // the folder the JPEG files go to
    bool makeDestination = false;    // -p: make it, and the folders on the way, when missing
    unsigned jobs = 0;               // worker threads; 0 means one per available core
    bool noClobber = false;          // skip files whose output is already in the folder
    std::vector<std::string> files;  // source paths, byte strings as given
    std::string filesFrom;           // a list of further source paths; "-" is standard input
    bool listNullSeparated = false;  // the list's names end with NUL, not newline
    std::string keepTree;            // when not empty: outputs keep the sources' folders under it
    ConversionOptions conversion;    // --optimize, --progressive, --keep-density, --keep-dates, --strip-profile
    std::uint64_t memoryBudget = 0;  // bytes all jobs may hold at once; 0: the machine's share
};

// A command line that cannot be run; what() says why, in one line.
class EUsageError : public Exception {
    using Exception::Exception;
};

inline constexpr unsigned kMaxJobs = 1024;

// Reads the arguments after the program's own name. Throws EUsageError for anything that would
// otherwise be silently ignored or quietly changed (a quality outside 1 to 100, a missing folder,
// no files, an unknown option). A request for help or the version wins over everything that
// follows it. Names in a --files-from list are not read here (see FileList). Errors are said in
// `language`.
CliOptions ParseCommandLine(const std::vector<std::string>& args, Language language);

// The environment variable that sets the memory budget of a run, in MiB.
inline constexpr const char* kMemoryVariable = "PICTOVERT_MEMORY";

// The run's memory budget in bytes from `value`, that variable's value (null or empty: 0, the
// machine's share). Throws EUsageError, said in `language`, for anything but a whole number of MiB
// from 1.
std::uint64_t MemoryBudgetFromEnvironment(const char* value, Language language);

// Whether `args` name standard input as the --files-from list: read without the rest of the command
// line, so that it can be told when that line is refused.
bool ListIsStandardInput(const std::vector<std::string>& args);

// The synopsis, shown under a usage error, and the full text for --help, in `language`.
const char* UsageSynopsis(Language language);
std::string HelpText(Language language);
// What --verbose says before the batch and after it (what became of its files, each counted once).
std::string VerboseStart(const CliOptions& options, Language language);
std::string VerboseEnd(const BatchSummary& summary, Language language);
// The --version text, one line naming the program and the project's version.
std::string VersionText();
