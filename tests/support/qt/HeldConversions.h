// Conversions that wait until the test lets them go, and then succeed without writing: a window's
// batch held in the middle, for what the window shows while files convert.
#pragma once

#include "batch/ConversionBatch.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

struct HeldConversions {
    std::atomic<bool> released{false};
    ConversionBatch::ConvertStep Step() {
        return [this](JpegConverter&, const std::string&, const FolderEntry&, Quality) {
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return ConversionResult{ConversionOutcome::Converted, {}, nullptr};
        };
    }
};
