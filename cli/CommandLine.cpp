// Reading pictovert-cli's arguments, and its help text.
#include "cli/CommandLine.h"

#include "convert/JImage.h"

#include <charconv>
#include <optional>
#include <string_view>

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

enum class Option { Quality, Output, Jobs };

struct OptionName {
    Option option;
    std::string_view shortName;
    std::string_view longName;
};

constexpr OptionName kOptions[] = {
    {Option::Quality, "-q", "--quality"},
    {Option::Output, "-o", "--output"},
    {Option::Jobs, "-j", "--jobs"},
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
        if (arg == "-n" || arg == "--no-clobber") {
            options.noClobber = true;
            continue;
        }

        const OptionName* matched = nullptr;
        std::optional<std::string> value;
        for (const OptionName& candidate : kOptions) {
            std::string_view view = arg;
            if (view == candidate.shortName || view == candidate.longName) {
                matched = &candidate;
            } else if (view.starts_with(candidate.longName) && view.size() > candidate.longName.size() &&
                       view[candidate.longName.size()] == '=') {
                matched = &candidate;
                value = arg.substr(candidate.longName.size() + 1);
            } else if (!view.starts_with("--") && view.starts_with(candidate.shortName)) {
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

    if (options.files.empty())
        throw EUsageError(kMessageNoFiles);
    // As in the window, only a destination with no characters at all is refused; blanks count.
    if (!destinationGiven || options.destination.empty())
        throw EUsageError(kMessageNoDestination);
    return options;
}

const char* UsageSynopsis() {
    return "Usage: pictovert-cli [-q QUALITY] -o FOLDER [-j JOBS] [-n] FILE...\n";
}

const char* HelpText() {
    return "Usage: pictovert-cli [-q QUALITY] -o FOLDER [-j JOBS] [-n] FILE...\n"
           "Converts Windows bitmap files (.bmp) into JPEG files, as the Pictovert window does.\n"
           "\n"
           "  -q, --quality QUALITY  JPEG quality, a whole number from 1 to 100 (default 80)\n"
           "  -o, --output FOLDER    folder the JPEG files are written to (it must exist)\n"
           "  -j, --jobs JOBS        files converted at the same time (default: one per\n"
           "                         available processor core)\n"
           "  -n, --no-clobber       keep JPEG files already in FOLDER: a FILE whose output\n"
           "                         is there when the run starts is skipped and reported\n"
           "  -h, --help             show this text and exit\n"
           "  --                     every argument after this one is a FILE\n"
           "\n"
           "Each FILE must be an existing file whose path contains \".bmp\" in any letter\n"
           "case; it is written to FOLDER/NAME.jpg, NAME being its file name without the\n"
           "last extension. An existing file of that name is replaced, unless -n is given.\n"
           "A file that is refused or fails is reported on standard error as\n"
           "\"FILE: message\", in the order the files were given, and the other files are\n"
           "still converted. While standard error is a terminal, a progress line is shown\n"
           "there.\n"
           "\n"
           "Several FILEs with the same name (the same file twice, or files of one name in\n"
           "different folders, also in another letter case) each keep their output: the\n"
           "first given writes FOLDER/NAME.jpg, the later ones FOLDER/NAME (2).jpg,\n"
           "FOLDER/NAME (3).jpg, ..., each the first such name not already in FOLDER. The\n"
           "names are the same whatever the number of jobs. A file whose pixel data ends\n"
           "early is converted with black for the missing pixels and named on standard\n"
           "error all the same.\n"
           "\n"
           "Exit status: 0 when every file was converted, 1 when any file was refused or\n"
           "failed, 2 when the command line is wrong.\n";
}
