// pictovert-cli: the headless batch converter on the window's engine, for scripts and benchmarks.
#include "batch/BatchMessages.h"
#include "batch/DestinationCheck.h"
#include "cli/BatchReport.h"
#include "cli/CliTexts.h"
#include "cli/CommandLine.h"
#include "cli/FileList.h"
#include "cli/KeepTree.h"
#include "cli/NamedFolders.h"
#include "cli/QuotedName.h"
#include "platform/files/Descriptors.h"
#include "platform/files/InFlightTemporaries.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitSomeFailed = 1;
constexpr int kExitUsage = 2;

// A line said in the program's own name.
std::string ProgramLine(const std::string& message) {
    return kTextProgramPrefix + message + "\n";
}

// A command line that cannot be run: the reason, then how the program is called.
int UsageError(const std::string& message, Language language) {
    WriteAll(STDERR_FILENO, ProgramLine(message) + UsageSynopsis(language) + kTextTryHelp.In(language));
    return kExitUsage;
}

// A run that cannot go on for a reason other than its command line: the reason alone.
int Refusal(const std::string& message) {
    WriteAll(STDERR_FILENO, ProgramLine(message));
    return kExitUsage;
}

// A run whose list is its standard input takes what is left of it before it ends (see DrainPipe).
int EndReadingList(const CliOptions& options, int status) {
    if (options.filesFrom == "-")
        DrainPipe(STDIN_FILENO);
    return status;
}

// Whether the destination can take the files, made first when it is missing and -p asks for it;
// otherwise why not, in one line.
std::string DestinationRefusal(const CliOptions& options, Language language) {
    DestinationState state = CheckDestination(options.destination);
    const std::string shown = QuotedName(options.destination);
    if (state == DestinationState::Missing && options.makeDestination) {
        if (!CreateDestination(options.destination))
            return OneLineText(WithPath(kTextDestinationNotCreated.In(language), shown));
        state = CheckDestination(options.destination);
    }
    if (state == DestinationState::Ready)
        return {};
    std::string message = OneLineText(DestinationMessage(state, shown, language));
    if (state == DestinationState::Missing)
        message += (language == Language::English ? " " : "") + std::string(kTextDestinationParentsHint.In(language));
    return message;
}

int RunBatch(const CliOptions& options, FileList* list, NamedFolders& folders, Language language) {
    // A destination that cannot take the files is said once, and nothing is converted.
    if (const std::string refusal = DestinationRefusal(options, language); !refusal.empty())
        return EndReadingList(options, Refusal(refusal));
    BatchReport report(options.files.size(), STDERR_FILENO,
                       options.verbosity != Verbosity::Quiet && isatty(STDERR_FILENO) == 1, language,
                       options.verbosity == Verbosity::Verbose ? ProfileNotes::Every : ProfileNotes::LeftOut);
    BatchRequest request;
    request.sources = options.files;
    request.frontEndRefusal = [&folders](const std::string& entry) { return folders.RefusalOf(entry); };
    request.destination = options.destination;
    request.quality = options.quality;
    request.options = options.conversion;
    request.workers = options.jobs;
    request.memoryBudget = options.memoryBudget;
    request.existing = options.noClobber ? ExistingTargets::Skip : ExistingTargets::Replace;
    if (list)
        request.moreSources = [list, &folders, &report, given = options.files.size()] {
            std::optional<std::string> name = folders.Next([list] { return list->Next(); });
            report.SetTotal(given + folders.Given() + folders.Waiting());
            return name;
        };
    if (!options.keepTree.empty()) {
        const KeepTree tree(options.keepTree);
        request.place = tree;
        request.reach = [tree](std::string source) { return tree.Reach(std::move(source)); };
        // Chunks of one list, run apart, must give each file the name one run gives it.
        request.numberBySourceFolder = true;
    }
    ConversionBatch batch(std::move(request), report);
    const BatchSummary summary = batch.Run();
    report.Finish();

    if (list && !list->Fault().empty()) {
        // Nothing was converted: the run is refused as a whole. Otherwise the files read before
        // the fault were converted and stay; the run did not convert every file it was meant to.
        // The command line was right: the list is said to be at fault, without the synopsis.
        if (summary.total == 0)
            return EndReadingList(options, Refusal(OneLineText(list->Fault())));
        WriteAll(STDERR_FILENO, ProgramLine(Filled(kTextListEndedEarly.In(language),
                                                   {OneLineText(list->Fault()), std::to_string(summary.total)})));
        return EndReadingList(options, kExitSomeFailed);
    }
    if (summary.total == 0)
        return Refusal(kTextNoFiles.In(language));  // a list with no names in it
    if (options.verbosity == Verbosity::Verbose)
        WriteAll(STDERR_FILENO, VerboseEnd(summary, language));
    return report.failures() == 0 ? kExitConverted : kExitSomeFailed;
}

}  // namespace

int main(int argc, char** argv) {
    OpenNullOnClosedStandardDescriptors();
    RaiseDescriptorLimit();
    // A reader of the report that goes away (`| head -1`) must not end the batch: a failed
    // report write is ignored, and the conversions go on.
    std::signal(SIGPIPE, SIG_IGN);
    RemoveTemporariesOnTermination();

    // One language for everything this run says: its user's.
    const Language language = LanguageOfLocale();
    CliOptions options;
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        options = ParseCommandLine(args, language);
    } catch (const EUsageError& error) {
        const int status = UsageError(error.what(), language);
        if (ListIsStandardInput(args))
            DrainPipe(STDIN_FILENO);
        return status;
    }
    std::unique_ptr<FileList> list;
    if (!options.help && !options.version && !options.filesFrom.empty()) {
        try {
            list = std::make_unique<FileList>(options.filesFrom, options.listNullSeparated, STDIN_FILENO, language);
        } catch (const EUsageError& error) {
            return Refusal(error.what());
        }
    }
    if (options.help) {
        WriteAll(STDOUT_FILENO, HelpText(language));
        return kExitConverted;
    }
    if (options.version) {
        WriteAll(STDOUT_FILENO, VersionText());
        return kExitConverted;
    }
    try {
        options.memoryBudget = MemoryBudgetFromEnvironment(std::getenv(kMemoryVariable), language);
    } catch (const EUsageError& error) {
        return EndReadingList(options, Refusal(error.what()));
    }
    // A folder stands for the bitmaps under it, found before the batch starts; a list's folders
    // are walked as the list is read.
    NamedFolders folders;
    options.files = folders.Expand(options.files);
    if (options.verbosity == Verbosity::Verbose)
        WriteAll(STDERR_FILENO, VerboseStart(options, language));
    return RunBatch(options, list.get(), folders, language);
}
