// The names of a --files-from list, read as the batch asks for them: the first files convert
// while a producer is still writing the list, and only the name being read is held in memory.
#pragma once

#include "platform/Language.h"

#include <optional>
#include <string>

class FileList {
public:
    // Opens `list` ("-": `standardInput`); throws EUsageError when it cannot be opened. Its faults
    // are said in `language`.
    FileList(const std::string& list, bool nullSeparated, int standardInput, Language language);
    ~FileList();
    FileList(const FileList&) = delete;
    FileList& operator=(const FileList&) = delete;

    // The next name, empty ones skipped; nothing at the end of the list, or at a fault, after
    // which Fault says what it was and no further name is read.
    std::optional<std::string> Next();

    // The fault that ended the list early, as one line; empty when it was read to its end.
    const std::string& Fault() const { return fault_; }

    // How many names were read.
    std::size_t NamesRead() const { return namesRead_; }

private:
    bool Fill();
    std::optional<std::string> Stop(const Text& fault, const std::string& detail = {});

    std::string list_;
    Language language_;
    int fd_ = -1;
    bool ownsFd_ = false;
    char separator_;
    std::string buffer_;     // read, not yet taken
    std::size_t taken_ = 0;  // how much of buffer_ was taken
    bool ended_ = false;     // the list's end was read
    bool stopped_ = false;
    std::size_t emptyInARow_ = 0;
    std::size_t namesRead_ = 0;
    std::string fault_;
};

// Longer names are no file's: the system refuses to open them.
inline constexpr std::size_t kLongestListedName = 4096;
// So many empty names in a row are no list of files (an endless stream of NUL bytes, say).
inline constexpr std::size_t kMostEmptyNamesInARow = std::size_t(1) << 20;

// Reads and drops what is left in a pipe or socket at `fd`, up to kMostDrained bytes; nothing for
// any other kind of file (a terminal would wait for its user). A run that is refused before it has
// read its list from a pipe calls this before it ends: a writer whose reader left without reading is
// killed by SIGPIPE, and GNU parallel, which writes each chunk of names into its job's input, then
// logs the job as ended by that signal with exit value 0, hiding the run's own status.
void DrainPipe(int fd);

// A pipe fed by an endless producer (`yes`) is left after this much.
inline constexpr std::size_t kMostDrained = std::size_t(64) << 20;
