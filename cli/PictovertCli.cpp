// pictovert-cli: the headless batch converter on the window's engine, for scripts and benchmarks.
#include "batch/DestinationCheck.h"
#include "cli/BatchReport.h"
#include "cli/CommandLine.h"
#include "cli/QuotedName.h"
#include "platform/InFlightTemporaries.h"
#include "platform/Descriptors.h"

#include <csignal>
#include <unistd.h>

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

int RunBatch(const CliOptions& options) {
    // A destination that cannot take the files is said once, and nothing is converted.
    const DestinationState destination = CheckDestination(options.destination);
    if (destination != DestinationState::Ready) {
        WriteAll(STDERR_FILENO, "pictovert-cli: " + OneLineText(DestinationMessage(destination, QuotedName(options.destination))) + "\n");
        return kExitUsage;
    }
    BatchReport report(options.files.size(), STDERR_FILENO,
                       options.verbosity != Verbosity::Quiet && isatty(STDERR_FILENO) == 1);
    BatchRequest request;
    request.sources = options.files;
    request.destination = options.destination;
    request.quality = options.quality;
    request.workers = options.jobs;
    request.existing = options.noClobber ? ExistingTargets::Skip : ExistingTargets::Replace;
    ConversionBatch batch(std::move(request), report);
    batch.Run();
    report.Finish();
    return report.failures() == 0 ? kExitConverted : kExitSomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    OpenNullOnClosedStandardDescriptors();
    // A reader of the report that goes away (`| head -1`) must not end the batch: a failed
    // report write is ignored, and the conversions go on.
    std::signal(SIGPIPE, SIG_IGN);
    RemoveTemporariesOnTermination();

    CliOptions options;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (!options.help && !options.version)
            AddListedFiles(options, STDIN_FILENO);
    } catch (const EUsageError& error) {
        WriteAll(STDERR_FILENO, std::string("pictovert-cli: ") + error.what() + "\n" + UsageSynopsis() +
                                    "Try 'pictovert-cli --help' for more information.\n");
        return kExitUsage;
    }
    if (options.help) {
        WriteAll(STDOUT_FILENO, HelpText());
        return kExitConverted;
    }
    if (options.version) {
        WriteAll(STDOUT_FILENO, VersionText());
        return kExitConverted;
    }
    if (options.verbosity == Verbosity::Verbose)
        WriteAll(STDERR_FILENO, VerboseStart(options));
    const int status = RunBatch(options);
    if (options.verbosity == Verbosity::Verbose)
        WriteAll(STDERR_FILENO, VerboseEnd(options, status == kExitConverted));
    return status;
}
