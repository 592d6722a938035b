// Planning a batch whose entries all take one name, beside one whose entries all have names of
// their own: the numbering keeps a counter per name, so both should take about the same time.
//
//   plan_names FOLDER COUNT    makes COUNT empty files in FOLDER (a folder whose name holds ".bmp",
//                              so every file passes the check) named "scan.N" (all "scan.jpg")
//                              and "scanN.x" (each a name of its own), then prints the time of
//                              ConversionBatch::Plan for each list and of naming each list alone
//
// Built by bench/plan_names.sh against the project's libraries; not part of the program.
#include "batch/ConversionBatch.h"
#include "batch/TargetNamer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Quiet : BatchObserver {
    void FileDone(const FileResult&) override {}
};

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<std::string> MakeFiles(const std::string& folder, std::size_t count, bool oneName) {
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        paths.push_back(folder + (oneName ? "/scan." + std::to_string(i) : "/scan" + std::to_string(i) + ".x"));
        const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            std::perror(paths.back().c_str());
            std::exit(1);
        }
        ::close(fd);
    }
    return paths;
}

void Measure(const char* what, const std::vector<std::string>& sources, const std::string& destination) {
    Quiet quiet;
    BatchRequest request;
    request.sources = sources;
    request.destination = destination;
    request.ignoresCase = [](const std::string&) { return false; };
    ConversionBatch batch(std::move(request), quiet);
    auto start = std::chrono::steady_clock::now();
    batch.Plan();
    const double plan = Seconds(start);

    TargetNamer namer(false);
    start = std::chrono::steady_clock::now();
    for (const std::string& source : sources) {
        const std::string own =
            source.substr(source.rfind('/') + 1, source.rfind('.') - source.rfind('/') - 1) + ".jpg";
        namer.Take(own, namer.Candidate(own));
    }
    const double naming = Seconds(start);
    std::printf("%-22s %8zu entries  plan %7.3f s  naming alone %7.3f s\n", what, sources.size(), plan, naming);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plan_names FOLDER COUNT\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t count = std::strtoul(argv[2], nullptr, 10);
    const std::string one = folder + "/one.bmp", distinct = folder + "/distinct.bmp", out = folder + "/out";
    for (const std::string& made : {one, distinct, out})
        ::mkdir(made.c_str(), 0755);
    const std::vector<std::string> oneName = MakeFiles(one, count, true);
    const std::vector<std::string> ownNames = MakeFiles(distinct, count, false);
    Measure("one name (scan.jpg)", oneName, out);
    Measure("names of their own", ownNames, out);
    return 0;
}
