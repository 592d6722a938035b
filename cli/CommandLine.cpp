// Reading pictovert-cli's arguments, and its help text.
#include "cli/CommandLine.h"

#include "batch/BatchMessages.h"
#include "batch/ConversionBatch.h"
#include "cli/CliTexts.h"
#include "convert/Quality.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <charconv>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#ifndef PICTOVERT_VERSION
#error "PICTOVERT_VERSION is set by the build from the project's version"
#endif

namespace {

// A whole decimal number, nothing before or after it (no sign, no blanks); none beyond unsigned.
std::optional<unsigned> ParseWholeNumber(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    // from_chars takes no sign and no leading blank for an unsigned type, but it stops quietly at
    // the first character that is not a digit: "80x" gives 80 with `end` on the "x". Comparing
    // `end` with the end of the text is what refuses that. A number too large, such as 4294967296
    // where unsigned has 32 bits, comes back as an error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A whole decimal number in [low, high].
std::optional<unsigned> ParseBoundedNumber(std::string_view text, unsigned low, unsigned high) {
    const std::optional<unsigned> value = ParseWholeNumber(text);
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return value;
}

// The quality as -q gives it: checked here, on its way in, once.
std::optional<Quality> ParseQuality(std::string_view text) {
    const std::optional<unsigned> value = ParseWholeNumber(text);
    // Text that is no number and a number that Quality::Checked turns down both end as nothing, so
    // the caller needs one message for both.
    return value ? Quality::Checked(*value) : std::nullopt;
}

// Options that take no value.
enum class Flag {
    Quiet,
    Verbose,
    NullSeparated,
    NoClobber,
    Optimize,
    Progressive,
    KeepDensity,
    KeepDates,
    Parents,
    StripProfile,
};

struct FlagName {
    Flag flag;
    std::string_view shortName;  // empty: a long name only
    std::string_view longName;
};

// ParseCommandLine looks arguments up here, and ConversionFlagsText walks the same table, so the
// order of the rows is also the order in which --verbose names the conversion options. A new Flag
// needs a row here and a case in both Apply and IsGiven.
constexpr FlagName kFlags[] = {
    {Flag::Quiet, "", "--quiet"},
    {Flag::Verbose, "", "--verbose"},
    {Flag::NullSeparated, "-0", "--null"},
    {Flag::NoClobber, "-n", "--no-clobber"},
    {Flag::Optimize, "", "--optimize"},
    {Flag::Progressive, "", "--progressive"},
    {Flag::KeepDensity, "", "--keep-density"},
    {Flag::KeepDates, "", "--keep-dates"},
    {Flag::Parents, "-p", "--parents"},
    {Flag::StripProfile, "", "--strip-profile"},
};

// Each flag only sets its field, so repeating one changes nothing. Quiet and Verbose write the
// same field: the later one on the command line wins.
void Apply(CliOptions& options, Flag flag) {
    switch (flag) {
    case Flag::Quiet: options.verbosity = Verbosity::Quiet; break;
    case Flag::Verbose: options.verbosity = Verbosity::Verbose; break;
    case Flag::NullSeparated: options.listNullSeparated = true; break;
    case Flag::NoClobber: options.noClobber = true; break;
    case Flag::Optimize: options.conversion.optimizeCoding = true; break;
    case Flag::Progressive: options.conversion.progressive = true; break;
    case Flag::KeepDensity: options.conversion.keepDensity = true; break;
    case Flag::KeepDates: options.conversion.keepDates = true; break;
    case Flag::Parents: options.makeDestination = true; break;
    case Flag::StripProfile: options.conversion.stripProfile = true; break;
    }
}

// Options that take a value, either joined to the name or as the next argument.
enum class Option { Quality, Output, Jobs, FilesFrom, KeepTree };

struct OptionName {
    Option option;
    std::string_view shortName;
    std::string_view longName;
};

// The long name must be followed by "=" when its value is joined, while the short one takes the
// value directly. An empty short name has to be tested for before any prefix match, since every
// argument starts with the empty string.
constexpr OptionName kOptions[] = {
    {Option::Quality, "-q", "--quality"},    {Option::Output, "-o", "--output"},    {Option::Jobs, "-j", "--jobs"},
    {Option::FilesFrom, "", "--files-from"}, {Option::KeepTree, "", "--keep-tree"},
};

void Apply(CliOptions& options, Option option, const std::string& name, const std::string& value, Language language) {
    switch (option) {
    case Option::Quality:
        if (auto quality = ParseQuality(value))
            options.quality = *quality;
        else
            throw EUsageError(Filled(kTextBadQuality.In(language), {name, value}));
        break;
    // Taken as it is, a later -o replacing an earlier one; ParseCommandLine refuses an empty
    // destination once all arguments are read.
    case Option::Output: options.destination = value; break;
    // 0 is refused here although CliOptions uses it for one job per core: that meaning is reached
    // only by leaving the option out.
    case Option::Jobs:
        if (auto jobs = ParseBoundedNumber(value, 1, kMaxJobs))
            options.jobs = *jobs;
        else
            throw EUsageError(Filled(kTextBadJobs.In(language), {name, std::to_string(kMaxJobs), value}));
        break;
    // An empty filesFrom stands for "no list" everywhere else, so an empty value let through would
    // look as if the option had not been given.
    case Option::FilesFrom:
        if (value.empty())
            throw EUsageError(Filled(kTextListNameNeeded.In(language), {name}));
        // One list only: a second one would silently replace the first and its files be left out.
        if (!options.filesFrom.empty())
            throw EUsageError(Filled(kTextOneListOnly.In(language), {name}));
        options.filesFrom = value;
        break;
    // An empty keepTree likewise means the option is off. A repeated --keep-tree replaces the one
    // before.
    case Option::KeepTree:
        if (value.empty())
            throw EUsageError(Filled(kTextKeepTreeNeedsRoot.In(language), {name}));
        options.keepTree = value;
        break;
    }
}

// Whether `flag` is one of the conversion options and was given.
bool IsGiven(const ConversionOptions& conversion, Flag flag) {
    switch (flag) {
    case Flag::Optimize: return conversion.optimizeCoding;
    case Flag::Progressive: return conversion.progressive;
    case Flag::KeepDensity: return conversion.keepDensity;
    case Flag::KeepDates: return conversion.keepDates;
    case Flag::StripProfile: return conversion.stripProfile;
    // These set fields outside ConversionOptions, so they are never reported as conversion
    // options. They are listed one by one, without a default, so that a compiler can warn about a
    // new Flag that is not handled.
    case Flag::Quiet:
    case Flag::Verbose:
    case Flag::NullSeparated:
    case Flag::NoClobber:
    case Flag::Parents: break;
    }
    return false;
}

// ", with --optimize --keep-dates": the conversion options given, by their names on the command
// line; nothing when none was.
std::string ConversionFlagsText(const ConversionOptions& conversion, Language language) {
    // The lead-in goes before the first name only, while `text` is still empty. With --keep-dates
    // --optimize the loop adds the lead-in and " --optimize", then " --keep-dates": table order,
    // not the order typed.
    std::string text;
    for (const FlagName& name : kFlags)
        if (IsGiven(conversion, name.flag))
            text += (text.empty() ? kTextVerboseWithOptions.In(language) : "") + std::string(" ") +
                    std::string(name.longName);
    return text;
}

}  // namespace

// Goes through the arguments once, trying each as a file name, a flag, then an option with a
// value. Checks that depend on several arguments wait until after the loop, so files and options
// may come in any order.
CliOptions ParseCommandLine(const std::vector<std::string>& args, Language language) {
    CliOptions options;
    bool destinationGiven = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a name like any other; only "-x..." and "--..." are options.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            // An empty argument lands here too, being shorter than two characters, and so does
            // "-q" once "--" has been seen.
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            // Returning at once skips the checks after the loop, so --help alone is accepted
            // without files or destination. A faulty argument before it has already thrown.
            options.help = true;
            return options;
        }
        if (arg == "--version") {
            options.version = true;
            return options;
        }
        // Flags match as a whole only: "-np" is not read as -n and -p but ends as an unknown
        // option.
        if (auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                     [&arg](const FlagName& f) { return arg == f.shortName || arg == f.longName; });
            flag != std::end(kFlags)) {
            Apply(options, flag->flag);
            continue;
        }

        const OptionName* matched = nullptr;
        // Stays unset when the option stands alone, which tells "--output=" (an empty value) from
        // "--output" (the value is the next argument).
        std::optional<std::string> value;
        for (const OptionName& candidate : kOptions) {
            std::string_view view = arg;
            if (view == candidate.longName || (!candidate.shortName.empty() && view == candidate.shortName)) {
                matched = &candidate;
            } else if (view.starts_with(candidate.longName) && view.size() > candidate.longName.size() &&
                       view[candidate.longName.size()] == '=') {
                matched = &candidate;
                value = arg.substr(candidate.longName.size() + 1);
            } else if (!candidate.shortName.empty() && !view.starts_with("--") &&
                       view.starts_with(candidate.shortName)) {
                matched = &candidate;  // "-q80": the value joined to the letter
                // The bare "-q" was matched above, so at least one character is left here. An "="
                // is not dropped after a short name: "-q=80" gives "=80", which ParseQuality
                // refuses.
                value = arg.substr(candidate.shortName.size());
            }
            if (matched)
                break;
        }
        if (!matched)
            throw EUsageError(Filled(kTextUnknownOption.In(language), {arg}));
        if (!value) {
            if (i + 1 >= args.size())
                throw EUsageError(Filled(kTextNeedsValue.In(language), {arg}));
            // The next argument is the value whatever it looks like, even "-n" or "--". Moving `i`
            // on keeps the loop from reading it again as a file or option.
            value = args[++i];
        }
        Apply(options, matched->option, arg, *value, language);
        if (matched->option == Option::Output)
            destinationGiven = true;
    }

    // Tested only now because -0 may stand before the --files-from it belongs to.
    if (options.listNullSeparated && options.filesFrom.empty())
        throw EUsageError(kTextNullWithoutList.In(language));
    // With a list, whether there are files at all is known only once it has been read.
    if (options.files.empty() && options.filesFrom.empty())
        throw EUsageError(kTextNoFiles.In(language));
    // As in the window, only a destination with no characters at all is refused; blanks count.
    if (!destinationGiven || options.destination.empty())
        throw EUsageError(kTextNoDestination.In(language));
    return options;
}

std::uint64_t MemoryBudgetFromEnvironment(const char* value, Language language) {
    if (!value || !*value)
        return 0;
    // The lower bound of 1 refuses "0", which would otherwise come out as the 0 that means the
    // machine's share.
    const std::optional<unsigned> mebibytes = ParseBoundedNumber(value, 1, UINT_MAX);
    if (!mebibytes)
        throw EUsageError(Filled(kTextBadMemory.In(language), {kMemoryVariable, value}));
    // Widened before multiplying: 4096 MiB is 4294967296 bytes, one more than a 32-bit unsigned
    // holds.
    return std::uint64_t{*mebibytes} * 1024 * 1024;
}

bool ListIsStandardInput(const std::vector<std::string>& args) {
    // Stops at "--", since what follows are file names. Both spellings are looked for,
    // "--files-from=-" and the value as a separate argument, and nothing here throws.
    for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i) {
        if (args[i] == "--files-from=-" || (args[i] == "--files-from" && i + 1 < args.size() && args[i + 1] == "-"))
            return true;
    }
    return false;
}

const char* UsageSynopsis(Language language) {
    return kTextUsage.In(language);
}

std::string VerboseStart(const CliOptions& options, Language language) {
    const std::string jobs = options.jobs ? std::to_string(options.jobs) : kTextVerboseJobsPerCore.In(language);
    // A list is read while its files convert: how many it holds is known only at the end.
    std::string files = Filled(kTextVerboseFiles.In(language), {std::to_string(options.files.size())});
    // The list is named alone when no files were given on the command line, otherwise together
    // with their count.
    if (!options.filesFrom.empty()) {
        const std::string listed = Filled(kTextVerboseListed.In(language), {options.filesFrom});
        files = options.files.empty() ? listed : Filled(kTextVerboseFilesAndListed.In(language), {files, listed});
    }
    // Without --keep-tree an empty text is still passed, so that the values after it keep their
    // positions.
    const std::string tree = options.keepTree.empty() ? "" : Filled(kTextVerboseTree.In(language), {options.keepTree});
    return Filled(kTextVerboseStart.In(language),
                  {files, options.destination, tree, std::to_string(options.quality.Value()),
                   jobs + ConversionFlagsText(options.conversion, language)});
}

std::string VerboseEnd(const BatchSummary& summary, Language language) {
    // Repeats are mentioned only when there were some; otherwise an empty text takes their place.
    const std::string repeats =
        summary.repeats ? Filled(kTextVerboseRepeats.In(language), {std::to_string(summary.repeats)}) : "";
    return Filled(kTextVerboseEnd.In(language),
                  {std::to_string(summary.total), std::to_string(summary.converted), std::to_string(summary.renamed),
                   std::to_string(summary.replaced), std::to_string(summary.skipped),
                   std::to_string(summary.refused + summary.failed), repeats});
}

std::string VersionText() {
    return Filled(kTextVersion, {PICTOVERT_VERSION});
}

std::string HelpText(Language language) {
    // The job limit shown is the constant that ParseCommandLine checks against, so the help
    // follows when it changes.
    return std::string(kTextUsage.In(language)) +
           Filled(kTextHelp.In(language), {std::to_string(kMinQuality), std::to_string(kMaxQuality),
                                           std::to_string(kDefaultQuality), std::to_string(kMaxJobs)});
}
