// What became of one file of a batch: the one value both front ends report from.
#pragma once

#include "convert/ColourProfile.h"
#include "platform/PathText.h"

#include <cstddef>
#include <string>

enum class FileStatus {
    Converted,
    ConvertedIncomplete,  // written, with black where the source's pixel data ended early
    Refused,              // the acceptance check said no; never reached the conversion
    Failed,               // not written (a source gone since the check included); message says why
    Skipped,              // its name was taken in the folder, and existing files are kept
    Repeat,               // the same file as an earlier entry of the list: written once, for that one
};

struct FileResult {
    std::size_t index = 0;  // the file's place in the batch's list
    std::string source;
    std::string target;  // the file written, or kept for Skipped; empty when there is none
    FileStatus status = FileStatus::Failed;
    bool renamed = false;      // the name is numbered: earlier files of the list were written under its own
    bool replaced = false;     // written over a file that was there
    bool dateNotHeld = false;  // the kept date is not the source's: the destination cannot hold it
    Message message;           // the program's message, for Refused and Failed, as the engine or the check gave it
    ProfileNote profile = ProfileNote::None;  // what became of the bitmap's colour profile, when written

    bool Written() const { return status == FileStatus::Converted || status == FileStatus::ConvertedIncomplete; }
};
