// --keep-tree under GNU parallel, as the README's recipe for archives runs it: whatever the chunks,
// every file of the archive gets the name one run over the whole list gives it, and so does a
// rerun, also where names of one folder meet ("scan.bmp" beside "scan.BMP", "noext" beside
// "noext.bmp" in a folder named like a bitmap).
#include "tests/support/gtest/CliProcess.h"

#include "tests/support/BmpBuilder.h"
#include "tests/support/JpegInspect.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Every file under `folder` by its path there, with its bytes.
std::map<std::string, std::vector<std::uint8_t>> Tree(const std::string& folder) {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = bmp::ReadFile(entry.path().string());
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::vector<std::uint8_t>>& tree) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : tree)
        names.push_back(name);
    return names;
}

// Runs `script` with bash in `folder`; its exit status.
int Bash(const std::string& folder, const std::string& script) {
    const int status = std::system(("cd '" + folder + "' && bash -c '" + script + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class CliKeepTree : public CliFolder {};

TEST_F(CliKeepTree, AnyChunkingOfTheParallelRecipeWritesWhatOneRunWrites) {
    if (Bash(dir.str(), "command -v parallel >/dev/null") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps.sh --tests installs it)";
    const std::string archive = dir.file("archive");
    std::map<std::string, bmp::Picture> pictures;  // by path under the archive
    std::uint32_t width = 9;
    for (const char* file :
         {"2019/scan.bmp", "2019/scan.BMP", "2019/other.bmp", "2020/scan.bmp", "x.bmp.d/noext", "x.bmp.d/noext.bmp"}) {
        fs::create_directories(fs::path(archive + "/" + file).parent_path());
        pictures[file] = bmp::WritePatternBitmap(archive + "/" + file, width++, 7);
    }
    // One run over the whole list, as find writes it.
    const std::string cli = std::string(PICTOVERT_BINARY_DIR) + "/cli/pictovert-cli";
    const std::string list = "find . -type f -print0 | sort -z";
    fs::create_directory(dir.file("whole"));
    ASSERT_EQ(Bash(archive, list + " | " + cli + " --quiet -o ../whole --keep-tree . -0 --files-from - 2>../whole.err"),
              0)
        << ReadFile(dir.file("whole.err"));
    const auto whole = Tree(dir.file("whole"));
    // The names the folders give: byte order within each folder, whatever the list's order.
    const std::map<std::string, std::string> expected = {
        {"2019/scan.BMP", "2019/scan.jpg"},     {"2019/scan.bmp", "2019/scan (2).jpg"},
        {"2019/other.bmp", "2019/other.jpg"},   {"2020/scan.bmp", "2020/scan.jpg"},
        {"x.bmp.d/noext", "x.bmp.d/noext.jpg"}, {"x.bmp.d/noext.bmp", "x.bmp.d/noext (2).jpg"}};
    ASSERT_EQ(whole.size(), expected.size()) << testing::PrintToString(Names(whole));
    for (const auto& [source, output] : expected) {
        SCOPED_TRACE(source);
        ASSERT_TRUE(whole.count(output));
        EXPECT_EQ(whole.at(output), jpeg::Reference(pictures[source], 80));
    }

    // One name per chunk, two chunks at a time on this machine (":" as the host); then again into
    // the folder the first wrote; then with the list reversed, into a fresh folder.
    const std::string chunked = dir.file("chunked"), reversed = dir.file("reversed");
    for (const auto& [order, folder] :
         {std::pair{"sort -z", chunked}, std::pair{"sort -z", chunked}, std::pair{"sort -rz", reversed}}) {
        SCOPED_TRACE(std::string(order) + " into " + folder);
        fs::create_directories(folder);
        const int status =
            Bash(archive, "export PARALLEL_HOME=" + dir.file("parallel") + "; find . -type f -print0 | " + order +
                              " | parallel --will-cite --pipe --recend \"\\0\" -N 1 -S 2/: " + cli + " --quiet -o " +
                              folder + " --keep-tree . -0 --files-from - 2>" + dir.file("chunks.err"));
        EXPECT_EQ(status, 0) << ReadFile(dir.file("chunks.err"));
        EXPECT_EQ(Tree(folder), whole) << testing::PrintToString(Names(Tree(folder)));
    }
}

}  // namespace
