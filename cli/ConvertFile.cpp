// One file of a batch: the acceptance test, then the conversion, with every failure as a message.
#include "cli/ConvertFile.h"

#include "convert/JImage.h"
#include "platform/SourceCheck.h"

#include <exception>

std::optional<std::string> ConvertFile(JpegConverter& converter, const std::string& path,
                                       const std::string& destination, std::uint8_t quality) {
    SourceCheck check = CheckSourcePath(path);
    if (check != SourceCheck::Accepted)
        return std::string(SourceCheckMessage(check));
    // The conversion returns silently for a quality outside 1 to 100; the command line never lets
    // one through, so a return here always means a written file.
    try {
        converter.Convert(path, destination, quality);
        return std::nullopt;
    } catch (const std::exception& error) {
        // The program's errors carry their message; anything else (memory exhausted) still
        // belongs to this one file and must not take the other workers down.
        return std::string(error.what());
    } catch (...) {
        return std::string("unexpected error");
    }
}
