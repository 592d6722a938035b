// Reading pictovert-cli's arguments, and its help text.
#include "cli/CommandLine.h"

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

// The window refuses an empty list and an empty destination with these; the command line is the
// same request, so it gets the same words.
constexpr const char* kMessageNoFiles = "変換するﾌｧｲﾙを指定して下さい。";
constexpr const char* kMessageNoDestination = "保存先を指定して下さい。";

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
enum class Flag { Quiet, Verbose, NullSeparated, NoClobber };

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
};

void Apply(CliOptions& options, Flag flag) {
    switch (flag) {
    case Flag::Quiet:
        options.verbosity = Verbosity::Quiet;
        break;
    case Flag::Verbose:
        options.verbosity = Verbosity::Verbose;
        break;
    case Flag::NullSeparated:
        options.listNullSeparated = true;
        break;
    case Flag::NoClobber:
        options.noClobber = true;
        break;
    }
}

enum class Option { Quality, Output, Jobs, FilesFrom };

struct OptionName {
    Option option;
    std::string_view shortName;
    std::string_view longName;
};

constexpr OptionName kOptions[] = {
    {Option::Quality, "-q", "--quality"},
    {Option::Output, "-o", "--output"},
    {Option::Jobs, "-j", "--jobs"},
    {Option::FilesFrom, "", "--files-from"},
};

void Apply(CliOptions& options, Option option, const std::string& name, const std::string& value) {
    switch (option) {
    case Option::Quality:
        if (auto quality = ParseBoundedNumber(value, kLowestQuality, kHighestQuality))
            options.quality = static_cast<std::uint8_t>(*quality);
        else
            throw EUsageError(name + ": the quality is a whole number from 1 to 100, not '" + value + "'");
        break;
    case Option::Output:
        options.destination = value;
        break;
    case Option::Jobs:
        if (auto jobs = ParseBoundedNumber(value, 1, kMaxJobs))
            options.jobs = *jobs;
        else
            throw EUsageError(name + ": the number of jobs is a whole number from 1 to " +
                              std::to_string(kMaxJobs) + ", not '" + value + "'");
        break;
    case Option::FilesFrom:
        if (value.empty())
            throw EUsageError(name + " needs the name of a list, or '-' for standard input");
        // One list only: a second one would silently replace the first and its files be left out.
        if (!options.filesFrom.empty())
            throw EUsageError(name + " is given once; put the names of both lists into one");
        options.filesFrom = value;
        break;
    }
}

// The whole content of descriptor `fd`, read until its end.
std::string ReadAll(int fd) {
    std::string content;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got == 0)
            return content;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw std::system_error(errno, std::generic_category());
        }
        content.append(buffer, std::size_t(got));
    }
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
            } else if (!candidate.shortName.empty() && !view.starts_with("--") && view.starts_with(candidate.shortName)) {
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

void AddListedFiles(CliOptions& options, int standardInput) {
    if (options.filesFrom.empty())
        return;
    std::string content;
    try {
        if (options.filesFrom == "-") {
            content = ReadAll(standardInput);
        } else {
            const int fd = ::open(options.filesFrom.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw std::system_error(errno, std::generic_category());
            try {
                content = ReadAll(fd);
            } catch (...) {
                ::close(fd);
                throw;
            }
            ::close(fd);
        }
    } catch (const std::system_error& error) {
        throw EUsageError("--files-from: cannot read '" + options.filesFrom + "': " + std::strerror(error.code().value()));
    }

    // No file name holds a NUL: in a list of lines one means the list was written for -0, and
    // taken as it stands the system would read each such line as only its part before the NUL.
    if (!options.listNullSeparated && content.find('\0') != std::string::npos)
        throw EUsageError("--files-from: '" + options.filesFrom + "' holds NUL characters; names ended by NUL need -0");
    const char separator = options.listNullSeparated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find(separator, start);
        if (end == std::string::npos)
            end = content.size();  // the last name need not be ended
        if (end > start)
            options.files.emplace_back(content, start, end - start);
        start = end + 1;
    }
    if (options.files.empty())
        throw EUsageError(kMessageNoFiles);
}

const char* UsageSynopsis() {
    return "Usage: pictovert-cli [-q QUALITY] -o FOLDER [-j JOBS] [-n] [--quiet|--verbose] FILE...\n"
           "       pictovert-cli [OPTION]... -o FOLDER [-0] --files-from LIST\n";
}

std::string VerboseStart(const CliOptions& options) {
    const std::string jobs = options.jobs ? std::to_string(options.jobs) : "one per core";
    return "pictovert-cli: converting " + std::to_string(options.files.size()) + " file(s) into '" +
           options.destination + "' at quality " + std::to_string(options.quality) + ", jobs: " + jobs + "\n";
}

std::string VerboseEnd(const CliOptions& options, bool allConverted) {
    return allConverted ? "pictovert-cli: all " + std::to_string(options.files.size()) + " file(s) converted\n"
                        : std::string("pictovert-cli: some files were refused or failed (listed above)\n");
}

std::string VersionText() {
    return std::string("pictovert-cli (Pictovert) ") + PICTOVERT_VERSION + "\n";
}

const char* HelpText() {
    return "Usage: pictovert-cli [-q QUALITY] -o FOLDER [-j JOBS] [-n] [--quiet|--verbose] FILE...\n"
           "       pictovert-cli [OPTION]... -o FOLDER [-0] --files-from LIST\n"
           "Converts Windows bitmap files (.bmp) into JPEG files, as the Pictovert window does.\n"
           "\n"
           "  -q, --quality QUALITY  JPEG quality, a whole number from 1 to 100 (default 80)\n"
           "  -o, --output FOLDER    folder the JPEG files are written to (it must exist)\n"
           "  -j, --jobs JOBS        files converted at the same time (default: one per\n"
           "                         available processor core)\n"
           "  -n, --no-clobber       never replace a file in FOLDER: a FILE whose output\n"
           "                         name is taken when it is written is skipped and reported\n"
           "      --files-from LIST  also convert the files named in LIST, one per line\n"
           "                         ('-': read the names from standard input)\n"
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
           "Exit status: 0 when every file was converted (or skipped, or a repeat), 1 when\n"
           "any file was refused or failed, 2 when the command line is wrong, LIST cannot\n"
           "be read or FOLDER cannot take the files.\n";
}
