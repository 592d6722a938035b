// pictovert-cli: the headless batch converter on the window's engine, for scripts and benchmarks.
#include "batch/BatchMessages.h"
#include "batch/DestinationCheck.h"
#include "cli/BatchReport.h"
#include "cli/CommandLine.h"
#include "cli/FileList.h"
#include "cli/KeepTree.h"
#include "cli/QuotedName.h"
#include "platform/files/Descriptors.h"
#include "platform/files/InFlightTemporaries.h"

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& message) {
    WriteAll(STDERR_FILENO, "pictovert-cli: " + message + "\n" + UsageSynopsis() +
                                "Try 'pictovert-cli --help' for more information.\n");
    return kExitUsage;
}

int RunBatch(const CliOptions& options, FileList* list) {
    // A destination that cannot take the files is said once, and nothing is converted.
    const DestinationState destination = CheckDestination(options.destination);
    if (destination != DestinationState::Ready) {
        WriteAll(
            STDERR_FILENO,
            "pictovert-cli: " + OneLineText(DestinationMessage(destination, QuotedName(options.destination))) + "\n");
        return kExitUsage;
    }
    BatchReport report(options.files.size(), STDERR_FILENO,
                       options.verbosity != Verbosity::Quiet && isatty(STDERR_FILENO) == 1);
    BatchRequest request;
    request.sources = options.files;
    request.destination = options.destination;
    request.quality = options.quality;
    request.options = options.conversion;
    request.workers = options.jobs;
    request.existing = options.noClobber ? ExistingTargets::Skip : ExistingTargets::Replace;
    if (list)
        request.moreSources = [list, &report, given = options.files.size()] {
            std::optional<std::string> name = list->Next();
            report.SetTotal(given + list->NamesRead());
            return name;
        };
    if (!options.keepTree.empty())
        request.place = KeepTree(options.keepTree);
    ConversionBatch batch(std::move(request), report);
    const BatchSummary summary = batch.Run();
    report.Finish();

    if (list && !list->Fault().empty()) {
        // Nothing was converted: the run is refused as a whole. Otherwise the files read before
        // the fault were converted and stay; the run did not convert every file it was meant to.
        if (summary.total == 0)
            return UsageError(OneLineText(list->Fault()));
        WriteAll(STDERR_FILENO, "pictovert-cli: " + OneLineText(list->Fault()) + "; the " +
                                    std::to_string(summary.total) +
                                    " file(s) before it were taken, the rest of the list was not read\n");
        return kExitSomeFailed;
    }
    if (summary.total == 0)
        return UsageError(kMessageNoFiles);
    if (options.verbosity == Verbosity::Verbose)
        WriteAll(STDERR_FILENO, VerboseEnd(summary.total, report.failures() == 0));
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
    std::unique_ptr<FileList> list;
    try {
        options = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (!options.help && !options.version && !options.filesFrom.empty())
            list = std::make_unique<FileList>(options.filesFrom, options.listNullSeparated, STDIN_FILENO);
    } catch (const EUsageError& error) {
        return UsageError(error.what());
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
    return RunBatch(options, list.get());
}
