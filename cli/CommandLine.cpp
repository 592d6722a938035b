// Reading pictovert-cli's arguments, and its help text.
#include "cli/CommandLine.h"

#include "batch/BatchMessages.h"
#include "convert/JImage.h"

#include <algorithm>
#include <cerrno>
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

// A whole decimal number in [low, high], nothing before or after it (no sign, no blanks).
std::optional<unsigned> ParseBoundedNumber(std::string_view text, unsigned low, unsigned high) {
    if (text.empty())
        return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// Options that take no value.
enum class Flag { Quiet, Verbose, NullSeparated, NoClobber, Optimize, Progressive, KeepDensity, KeepDates };

struct FlagName {
    Flag flag;
    std::string_view shortName;  // empty: a long name only
    std::string_view longName;
};

constexpr FlagName kFlags[] = {
    {Flag::Quiet, "", "--quiet"},
    {Flag::Verbose, "", "--verbose"},
    {Flag::NullSeparated, "-0", "--null"},
    {Flag::NoClobber, "-n", "--no-clobber"},
    {Flag::Optimize, "", "--optimize"},
    {Flag::Progressive, "", "--progressive"},
    {Flag::KeepDensity, "", "--keep-density"},
    {Flag::KeepDates, "", "--keep-dates"},
};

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
    }
}

enum class Option { Quality, Output, Jobs, FilesFrom, KeepTree };

struct OptionName {
    Option option;
    std::string_view shortName;
    std::string_view longName;
};

constexpr OptionName kOptions[] = {
    {Option::Quality, "-q", "--quality"},    {Option::Output, "-o", "--output"},    {Option::Jobs, "-j", "--jobs"},
    {Option::FilesFrom, "", "--files-from"}, {Option::KeepTree, "", "--keep-tree"},
};

void Apply(CliOptions& options, Option option, const std::string& name, const std::string& value) {
    switch (option) {
    case Option::Quality:
        if (auto quality = ParseBoundedNumber(value, kLowestQuality, kHighestQuality))
            options.quality = static_cast<std::uint8_t>(*quality);
        else
            throw EUsageError(name + ": the quality is a whole number from 1 to 100, not '" + value + "'");
        break;
    case Option::Output: options.destination = value; break;
    case Option::Jobs:
        if (auto jobs = ParseBoundedNumber(value, 1, kMaxJobs))
            options.jobs = *jobs;
        else
            throw EUsageError(name + ": the number of jobs is a whole number from 1 to " + std::to_string(kMaxJobs) +
                              ", not '" + value + "'");
        break;
    case Option::FilesFrom:
        if (value.empty())
            throw EUsageError(name + " needs the name of a list, or '-' for standard input");
        // One list only: a second one would silently replace the first and its files be left out.
        if (!options.filesFrom.empty())
            throw EUsageError(name + " is given once; put the names of both lists into one");
        options.filesFrom = value;
        break;
    case Option::KeepTree:
        if (value.empty())
            throw EUsageError(name + " needs the folder whose subfolders the outputs keep");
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
    case Flag::Quiet:
    case Flag::Verbose:
    case Flag::NullSeparated:
    case Flag::NoClobber: break;
    }
    return false;
}

// ", with --optimize --keep-dates": the conversion options given, by their names on the command
// line; nothing when none was.
std::string ConversionFlagsText(const ConversionOptions& conversion) {
    std::string text;
    for (const FlagName& name : kFlags)
        if (IsGiven(conversion, name.flag))
            text += (text.empty() ? ", with " : " ") + std::string(name.longName);
    return text;
}

}  // namespace

CliOptions ParseCommandLine(const std::vector<std::string>& args) {
    CliOptions options;
    bool destinationGiven = false;
    bool optionsEnded = false;

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" is a name like any other; only "-x..." and "--..." are options.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return options;
        }
        if (arg == "--version") {
            options.version = true;
            return options;
        }
        if (auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                     [&arg](const FlagName& f) { return arg == f.shortName || arg == f.longName; });
            flag != std::end(kFlags)) {
            Apply(options, flag->flag);
            continue;
        }

        const OptionName* matched = nullptr;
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
                value = arg.substr(candidate.shortName.size());
            }
            if (matched)
                break;
        }
        if (!matched)
            throw EUsageError("unknown option '" + arg + "'");
        if (!value) {
            if (i + 1 >= args.size())
                throw EUsageError(arg + " needs a value");
            value = args[++i];
        }
        Apply(options, matched->option, arg, *value);
        if (matched->option == Option::Output)
            destinationGiven = true;
    }

    if (options.listNullSeparated && options.filesFrom.empty())
        throw EUsageError("-0 describes a list read with --files-from, and none was given");
    // With a list, whether there are files at all is known only once it has been read.
    if (options.files.empty() && options.filesFrom.empty())
        throw EUsageError(kMessageNoFiles);
    // As in the window, only a destination with no characters at all is refused; blanks count.
    if (!destinationGiven || options.destination.empty())
        throw EUsageError(kMessageNoDestination);
    return options;
}

const char* UsageSynopsis() {
    return "Usage: pictovert-cli [-q QUALITY] -o FOLDER [-j JOBS] [-n] [--keep-tree ROOT] [--quiet|--verbose] FILE...\n"
           "       pictovert-cli [OPTION]... -o FOLDER [-0] --files-from LIST\n";
}

std::string VerboseStart(const CliOptions& options) {
    const std::string jobs = options.jobs ? std::to_string(options.jobs) : "one per core";
    // A list is read while its files convert: how many it holds is known only at the end.
    std::string files = std::to_string(options.files.size()) + " file(s)";
    if (!options.filesFrom.empty())
        files = (options.files.empty() ? "" : files + " and ") + "the files listed in '" + options.filesFrom + "'";
    const std::string tree = options.keepTree.empty() ? "" : " keeping the folders under '" + options.keepTree + "'";
    return "pictovert-cli: converting " + files + " into '" + options.destination + "'" + tree + " at quality " +
           std::to_string(options.quality) + ", jobs: " + jobs + ConversionFlagsText(options.conversion) + "\n";
}

std::string VerboseEnd(std::size_t files, bool allConverted) {
    return allConverted ? "pictovert-cli: all " + std::to_string(files) + " file(s) converted\n"
                        : std::string("pictovert-cli: some files were refused or failed (listed above)\n");
}

std::string VersionText() {
    return std::string("pictovert-cli (Pictovert) ") + PICTOVERT_VERSION + "\n";
}

const char* HelpText() {
    return "Usage: pictovert-cli [-q QUALITY] -o FOLDER [-j JOBS] [-n] [--keep-tree ROOT] [--quiet|--verbose] FILE...\n"
           "       pictovert-cli [OPTION]... -o FOLDER [-0] --files-from LIST\n"
           "Converts Windows bitmap files (.bmp) into JPEG files, as the Pictovert window does.\n"
           "\n"
           "  -q, --quality QUALITY  JPEG quality, a whole number from 1 to 100 (default 80)\n"
           "  -o, --output FOLDER    folder the JPEG files are written to (it must exist)\n"
           "  -j, --jobs JOBS        files converted at the same time (default: one per\n"
           "                         available processor core)\n"
           "  -n, --no-clobber       never replace a file in FOLDER: a FILE whose output\n"
           "                         name is taken when it is written is skipped and reported\n"
           "      --keep-tree ROOT   write each FILE to FOLDER/PATH.jpg, PATH being its path\n"
           "                         under the folder ROOT (subfolders made as needed);\n"
           "                         a FILE outside ROOT is refused\n"
           "      --optimize         Huffman tables made for each picture: a smaller file\n"
           "                         (2 to 8% on photographs) with the same pixels\n"
           "      --progressive      a progressive JPEG, shown coarse first while it loads:\n"
           "                         smaller still (7 to 10% on photographs), same pixels\n"
           "      --keep-density     the JPEG states the bitmap's resolution, so a 300 dpi\n"
           "                         scan prints at its size\n"
           "      --keep-dates       the JPEG gets the bitmap's modification and access\n"
           "                         times\n"
           "      --files-from LIST  also convert the files named in LIST, one per line\n"
           "                         ('-': read the names from standard input), while\n"
           "                         LIST is still being read\n"
           "  -0, --null             names in LIST end with a NUL character, as written\n"
           "                         by 'find -print0', not with a newline\n"
           "      --quiet            show no progress line (refused and failed files\n"
           "                         are still reported)\n"
           "      --verbose          also tell what the run does and how it ended\n"
           "  -h, --help             show this text and exit\n"
           "      --version          show the version and exit\n"
           "  --                     every argument after this one is a FILE\n"
           "\n"
           "Each FILE must be an existing file whose path contains \".bmp\" in any letter\n"
           "case; it is written to FOLDER/NAME.jpg, NAME being its file name without the\n"
           "last extension. An existing file of that name is replaced, unless -n is given.\n"
           "A file that is refused or fails is reported on standard error as\n"
           "\"FILE: message\", in the order the files were given, and the other files are\n"
           "still converted. While standard error is a terminal, a progress line is shown\n"
           "there. A FILE whose name holds a control character (a line break, an escape)\n"
           "is shown in the shell's $'...' form, as ls shows it ($'a\\nb.bmp'), so that\n"
           "each report line is one file; the same characters in a message are shown as\n"
           "\\n, \\e, \\xHH.\n"
           "\n"
           "Several FILEs with the same name (in different folders; in another letter\n"
           "case only where FOLDER's file system ignores case) each keep their output: the\n"
           "first written takes FOLDER/NAME.jpg, the later ones FOLDER/NAME (2).jpg,\n"
           "FOLDER/NAME (3).jpg, ..., whatever FOLDER already holds, so a second run writes\n"
           "the same names. A refused or failed FILE takes no name. Each numbered file is\n"
           "reported with its name, also with --quiet. The same file given twice (by any\n"
           "name) is converted once and reported as a repeat. No FILE given is ever replaced\n"
           "by an output. A file whose pixel data ends early is converted with black for\n"
           "the missing pixels and reported all the same. FOLDER must be a folder that\n"
           "exists and is writable; otherwise nothing is converted (exit status 2).\n"
           "\n"
           "With --keep-tree, ROOT/2019/scan.bmp is written to FOLDER/2019/scan.jpg: files\n"
           "of one name in different folders never share a name, however a list is cut\n"
           "into runs. ROOT and each FILE are taken as written (relative ones against the\n"
           "current folder, '.' and '..' resolved in the text, links not followed).\n"
           "\n"
           "--optimize, --progressive, --keep-density and --keep-dates are off unless\n"
           "given; without them each file is exactly what libjpeg writes with its\n"
           "default settings. --keep-density writes dots per inch when the bitmap's\n"
           "resolution is a whole number of them (11811 pixels per metre is 300 dpi),\n"
           "dots per centimetre otherwise, each axis its own; a bitmap without one gives\n"
           "\"no unit, 1:1\". --keep-dates sets the dates before the file takes its name,\n"
           "so a replaced file never shows another date, and reads the bitmap without\n"
           "changing its access time where the user owns it; a file kept by -n keeps its\n"
           "own dates.\n"
           "\n"
           "LIST is converted as it is read, a few files per job at a time. A name read\n"
           "from LIST after an output was written over that very file is refused as the\n"
           "same file. A LIST that cannot be read to its end (a read error, NUL characters\n"
           "without -0, a name longer than 4096 bytes, or 1048576 empty names in a row)\n"
           "stops the run: with no file converted yet, exit status 2; otherwise the files\n"
           "read before it are converted and kept, and the exit status is 1.\n"
           "\n"
           "Exit status: 0 when every file was converted (or skipped, or a repeat), 1 when\n"
           "any file was refused or failed or LIST ended early, 2 when the command line is\n"
           "wrong, LIST cannot be read or FOLDER cannot take the files (nothing converted).\n";
}
