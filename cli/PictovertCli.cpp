// pictovert-cli: the headless batch converter on the window's engine, for scripts and benchmarks.
#include "cli/BatchReport.h"
#include "cli/CommandLine.h"
#include "cli/ConvertFile.h"
#include "cli/ParallelBatch.h"
#include "convert/JImage.h"
#include "platform/InFlightTemporaries.h"
#include "platform/StandardDescriptors.h"

#include <algorithm>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

int RunBatch(const CliOptions& options) {
    unsigned workers = options.jobs ? options.jobs : AvailableCores();
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, options.files.size()));

    BatchReport report(options.files, STDERR_FILENO,
                       options.verbosity != Verbosity::Quiet && isatty(STDERR_FILENO) == 1);
    // One converter per worker, made by the worker on its first file, so that each keeps its
    // buffers for all the files it takes and no two threads share one.
    std::vector<std::unique_ptr<JpegConverter>> converters(workers);
    RunInParallel(options.files.size(), workers, [&](std::size_t index, unsigned worker) {
        std::optional<std::string> failure;
        try {
            if (!converters[worker])
                converters[worker] = std::make_unique<JpegConverter>();
            JpegConverter& converter = *converters[worker];
            failure = ConvertFile(
                [&converter](const std::string& source, const std::string& destination, std::uint8_t quality) {
                    converter.Convert(source, destination, quality);
                },
                options.files[index], options.destination, options.quality);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        report.FileDone(index, std::move(failure));
    });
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
