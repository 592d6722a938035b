// What became of one file of a batch, as both front ends report it.
#pragma once

#include "platform/SourceCheck.h"

#include <cstddef>
#include <string>

enum class FileStatus {
    Converted,
    ConvertedIncomplete,  // written, with black where the source's pixel data ended early
    Refused,              // the acceptance check said no; never reached the conversion
    Failed,               // not written (a source gone since the check included); message says why
    Skipped,              // its target was there before the batch, and existing files are kept
};

struct FileResult {
    std::size_t index = 0;   // the file's place in the batch's list
    std::string source;
    std::string target;      // where its JPEG file goes (or would have gone)
    bool renamed = false;    // the target is numbered: an earlier file of the list had its name
    FileStatus status = FileStatus::Failed;
    SourceCheck refusal = SourceCheck::Accepted;  // why it was refused, for Refused
    std::string message;     // the program's message, for Refused and Failed

    bool Written() const { return status == FileStatus::Converted || status == FileStatus::ConvertedIncomplete; }
};
