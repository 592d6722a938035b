// The output file: created or refused before any encoding, written under a temporary name and put
// in place only when complete. Whatever fails, no empty or partial file stays behind and an
// earlier file of that name keeps its bytes.
#include "tests/support/gtest/ConvertFixture.h"

#include "convert/SingleConversion.h"
#include "platform/PathText.h"
#include "tests/support/TestSupport.h"

#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Not a JPEG, and seven bytes long, so a comparison tells at once whether the old file survived or
// was replaced.
const std::vector<std::uint8_t> kEarlierFile = {'e', 'a', 'r', 'l', 'i', 'e', 'r'};

// The message of a conversion that failed, as the window shows it; "" for none.
std::string ErrorOf(const ConversionResult& result) {
    return result.message.In(Language::Japanese);
}

// What a conversion in a child process reports back.
std::string Report(const ConversionResult& result) {
    // Goes by the message alone. A picture completed with black has no message and so reports
    // "converted" too, which the huge pictures at the end rely on.
    return result.message.empty() ? "converted" : "failed: " + ErrorOf(result);
}

// A bitmap header that claims `width` x `height` pixels with only a few bytes of pixel data.
std::vector<std::uint8_t> Claiming(std::int32_t width, std::int32_t height, std::uint16_t bitCount = 24,
                                   std::uint32_t compression = bmp::kCompressionNone) {
    // A negative height claims a top-down picture, as in the bitmap format itself.
    bmp::Fields f;
    f.width = width;
    f.height = height;
    f.bitCount = bitCount;
    f.compression = compression;
    // Up to 8 bits a pixel is an index, so the palette gets one grey for each possible value: 2
    // entries at 1 bit, 256 at 8 bits.
    if (bitCount <= 8)
        f.palette = bmp::GreyPalette(1u << bitCount);
    // The run-length stream is 20 pixels of value 200, end of line, 30 pixels of value 100, end of
    // bitmap. Uncompressed pictures get the same 100 bytes whatever size they claim.
    f.pixels = compression == bmp::kCompressionNone ? std::vector<std::uint8_t>(100, 0x80)
                                                    : std::vector<std::uint8_t>{20, 200, 0, 0, 30, 100, 0, 1};
    return bmp::Build(f);
}

// Runs `body` in a child process under a resource limit and returns what it reports, so that a
// limit never affects the test program itself.
std::string InChild(int resource, rlim_t limit, const std::function<std::string()>& body) {
    // The pipe is made before the fork so that both processes hold its ends; the report is the one
    // thing that comes back, since the child's memory is a copy.
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    // The child starts with a copy of the test's variables, so `body` can use what it captured by
    // reference, and the files it leaves in the temporary folder can be checked by the parent. It
    // leaves through _exit, which runs no destructors: the parent's TempDir is not removed under
    // it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the file size limit fails instead of killing
        const rlimit r{limit, limit};
        // If the limit cannot be set, `body` is not run at all, and "no limit" matches none of the
        // expected reports.
        std::string report = ::setrlimit(resource, &r) == 0 ? "" : "no limit";
        if (report.empty())
            report = body();
        // A limit on file size applies to regular files and not to pipes, so the report still gets
        // through after the conversion has run into it.
        ssize_t ignored = ::write(fds[1], report.data(), report.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[512];
    // read returns 0 once no write end is open any more. The parent therefore closes its own copy
    // first; otherwise this loop would wait for ever. Reading comes before waitpid so that a child
    // with a long report is not stuck on a full pipe.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that crashed or was killed gives a text of its own in place of whatever it had
    // written, so the comparison in the test fails and names the signal.
    if (!WIFEXITED(status))
        return "child ended by signal " + std::to_string(WTERMSIG(status));
    return report;
}

TEST(OutputFile, ReplacesAnEarlierFile) {
    TempDir dir;
    const auto bitmap = bmp::Build(bmp::Bitmap24(bmp::Pattern(20, 10)));
    bmp::WriteFile(dir.file("p.bmp"), bitmap);
    bmp::WriteFile(dir.file("p.jpg"), kEarlierFile);
    EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(dir.file("p.bmp"), dir.str(), 80)), "");
    // The expected bytes come from converting the same bitmap in memory at the same quality, so
    // the file must hold exactly the encoder's output with nothing left of the earlier one.
    EXPECT_EQ(bmp::ReadFile(dir.file("p.jpg")), ConvertToBytes(bitmap, 80));
    // The listing would also show a temporary file left beside the result.
    EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string>{"p.bmp", "p.jpg"}));
}

TEST(OutputFile, TargetsThatCannotBeCreatedAreRefusedWithTheirPath) {
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&)> prepare;  // returns the destination
        std::string sourceName;
        int reason = 0;  // the system's, when it gave one
    };
    // Common Linux file systems allow 255 bytes in a name: 252 fit, 252 + 4 do not. The name has
    // no extension, so the suffix is added to its full length.
    const std::string longName(252, 'n');  // fits as the source, not with ".jpg" appended
    const Case cases[] = {
        {"ReadOnlyFile",
         [](const TempDir& d) {
             // Renaming over a file needs write permission on its folder, not on the file. A
             // read-only target is therefore refused only if its mode is looked at, which is why
             // no system reason is expected.
             bmp::WriteFile(d.file("out/p.jpg"), kEarlierFile);
             ::chmod(d.file("out/p.jpg").c_str(), 0444);
             return d.file("out");
         },
         "p.bmp"},
        {"MissingFolder", [](const TempDir& d) { return d.file("out/not/there"); }, "p.bmp", ENOENT},
        {"FolderOfThatName",
         [](const TempDir& d) {
             // The target's name is taken by a folder, which a file cannot replace.
             std::filesystem::create_directory(d.file("out/p.jpg"));
             return d.file("out");
         },
         "p.bmp"},
        {"DestinationIsAFile",
         [](const TempDir& d) {
             // The destination is itself a file, so the target would be out/file/p.jpg, a path
             // that goes through something that is not a folder.
             bmp::WriteFile(d.file("out/file"), kEarlierFile);
             return d.file("out/file");
         },
         "p.bmp", ENOTDIR},
        {"NameTooLong", [](const TempDir& d) { return d.file("out"); }, longName, ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory(dir.file("out"));
        const std::string destination = c.prepare(dir);
        // Taken after `prepare`, so that what the case itself put there belongs to the expected
        // state. For the missing folder it is an empty listing that must stay empty.
        const std::vector<std::string> before = FolderEntries(dir.file("out"));
        const std::string source = dir.file(c.sourceName);
        bmp::WritePatternBitmap(source, 8, 8);

        // The path in the message is built by the same function that names the output, which keeps
        // the expectation right for the long name as well. A reason of 0 means that the message
        // ends after the sentence.
        EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(source, destination, 80)),
                  "ﾌｧｲﾙ " + JpegOutputPath(source, destination) + " を作成できません" +
                      (c.reason ? ": " + SystemReason(c.reason, Language::Japanese) : ""));
        EXPECT_EQ(FolderEntries(dir.file("out")), before);
        // The listing compares names only; the read-only file needs its contents compared too.
        if (std::string(c.name) == "ReadOnlyFile") {
            EXPECT_EQ(bmp::ReadFile(dir.file("out/p.jpg")), kEarlierFile);
        }
    }
}

TEST(OutputFile, ATargetThatIsTheSourceItselfIsRefused) {
    struct Case {
        const char* name;
        // For scan.bmp.jpg the output name equals the source name, so the two collide as soon as
        // the destination leads to in/.
        std::string sourceName;                                  // under in/
        std::function<std::string(const TempDir&)> destination;  // may prepare links
    };
    // Comparing path texts would catch the first case at most. The others reach the same file
    // through a symbolic link, through "..", or under another name in another folder, so the
    // refusal has to rest on which file the path leads to.
    const Case cases[] = {
        {"BitmapNamedJpgInItsOwnFolder", "scan.bmp.jpg", [](const TempDir& d) { return d.file("in"); }},
        {"FolderThroughALink", "scan.bmp.jpg",
         [](const TempDir& d) {
             std::filesystem::create_directory_symlink(d.file("in"), d.file("link"));
             return d.file("link");
         }},
        {"FolderSpelledOtherwise", "scan.bmp.jpg", [](const TempDir& d) { return d.file("in/../in/."); }},
        {"TargetIsAHardLinkToTheSource", "p.bmp",
         [](const TempDir& d) {
             std::filesystem::create_directory(d.file("out"));
             // Both names now stand for one inode, although folder and file name differ.
             std::filesystem::create_hard_link(d.file("in/p.bmp"), d.file("out/p.jpg"));
             return d.file("out");
         }},
    };
    const auto bitmap = bmp::Build(bmp::Bitmap24(bmp::Pattern(8, 8)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directory(dir.file("in"));
        const std::string source = dir.file("in/" + c.sourceName);
        bmp::WriteFile(source, bitmap);
        const std::string destination = c.destination(dir);
        // Listed after the destination is prepared; only in/ matters, since a temporary or a
        // changed source would show there.
        const std::vector<std::string> before = FolderEntries(dir.file("in"));

        EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(source, destination, 80)),
                  "ﾌｧｲﾙ " + JpegOutputPath(source, destination) + " は変換元と同じです");
        EXPECT_EQ(bmp::ReadFile(source), bitmap);
        EXPECT_EQ(FolderEntries(dir.file("in")), before);
    }
}

TEST(OutputFile, AReplacedTargetKeepsItsPermissionsAndOwner) {
    const auto bitmap = bmp::Build(bmp::Bitmap24(bmp::Pattern(8, 8)));
    // None of these equals 0644 or 0664, which new files get under the usual umasks, so a match
    // has to come from the earlier file. 0660 also has group write, which a umask of 022 would
    // strip from a mode merely passed at creation.
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0604), mode_t(0660), mode_t(0200)}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        TempDir dir;
        bmp::WriteFile(dir.file("p.bmp"), bitmap);
        bmp::WriteFile(dir.file("p.jpg"), kEarlierFile);
        ASSERT_EQ(::chmod(dir.file("p.jpg").c_str(), mode), 0);
        EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(dir.file("p.bmp"), dir.str(), 80)), "");
        struct stat info {};
        ASSERT_EQ(::stat(dir.file("p.jpg").c_str(), &info), 0);
        // The mask drops the file type and keeps the permission bits together with the set-ID and
        // sticky bits.
        EXPECT_EQ(info.st_mode & 07777, mode);
        EXPECT_EQ(bmp::ReadFile(dir.file("p.jpg")), ConvertToBytes(bitmap, 80));
    }
    {
        // A new file is left to the umask, as any new file.
        TempDir dir;
        bmp::WriteFile(dir.file("p.bmp"), bitmap);
        // 0666 without the bits of 027 gives the 0640 expected below. The umask belongs to the
        // whole process, so it is put back right after the conversion, before any assertion can
        // leave the block.
        const mode_t mask = ::umask(027);
        EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(dir.file("p.bmp"), dir.str(), 80)), "");
        ::umask(mask);
        struct stat info {};
        ASSERT_EQ(::stat(dir.file("p.jpg").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
    if (::geteuid() == 0) {
        // Only the superuser may give a file away: the replacement keeps user and group.
        TempDir dir;
        bmp::WriteFile(dir.file("p.bmp"), bitmap);
        bmp::WriteFile(dir.file("p.jpg"), kEarlierFile);
        // Numeric IDs need no account behind them. User and group differ from each other and from
        // root's 0, so a swapped or forgotten one shows.
        ASSERT_EQ(::chown(dir.file("p.jpg").c_str(), 4242, 4343), 0);
        ASSERT_EQ(::chmod(dir.file("p.jpg").c_str(), 0640), 0);
        EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(dir.file("p.bmp"), dir.str(), 80)), "");
        struct stat info {};
        ASSERT_EQ(::stat(dir.file("p.jpg").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 4242u);
        EXPECT_EQ(info.st_gid, 4343u);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

// Set-user-ID, set-group-ID and sticky bits of a replaced file never reach the picture; a link
// planted in the destination is replaced by a new file that takes nothing from it nor from what it
// points at (a set-user-ID program of root, another user's private file), which stays as it was.
TEST(OutputFile, NoSpecialBitsAndNothingThroughALink) {
    const auto bitmap = bmp::Build(bmp::Bitmap24(bmp::Pattern(8, 8)));
    {
        TempDir dir;
        bmp::WriteFile(dir.file("p.bmp"), bitmap);
        bmp::WriteFile(dir.file("p.jpg"), kEarlierFile);
        // 07755 is 0755 with all three special bits set; the ordinary permissions must pass on and
        // the special ones must not.
        ASSERT_EQ(::chmod(dir.file("p.jpg").c_str(), 07755), 0);
        EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(dir.file("p.bmp"), dir.str(), 80)), "");
        struct stat info {};
        ASSERT_EQ(::stat(dir.file("p.jpg").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u);
    }
    const struct {
        const char* what;
        mode_t mode;
        uid_t owner;  // given away only when running as the superuser
    } pointedAt[] = {{"a set-user-ID program of another user", 04755, 4242},
                     {"another user's private file", 0600, 4242}};
    for (const auto& c : pointedAt) {
        SCOPED_TRACE(c.what);
        TempDir dir, elsewhere;
        bmp::WriteFile(dir.file("p.bmp"), bitmap);
        const std::string victim = elsewhere.file("victim");
        bmp::WriteFile(victim, kEarlierFile);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(victim.c_str(), c.owner, c.owner), 0);
        }
        // The mode is set after the owner because changing the owner can clear the set-user-ID
        // bit, and 04755 would then not be what the test starts from.
        ASSERT_EQ(::chmod(victim.c_str(), c.mode), 0);
        std::filesystem::create_symlink(victim, dir.file("p.jpg"));

        // With 022 a new file gets 0644, which differs from both 04755 and 0600: a mode copied
        // through the link could not pass unnoticed.
        const mode_t mask = ::umask(022);
        EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(dir.file("p.bmp"), dir.str(), 80)), "");
        ::umask(mask);
        struct stat info {};
        // lstat looks at the name itself. stat would follow a link that was still there and
        // describe the victim instead.
        ASSERT_EQ(::lstat(dir.file("p.jpg").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        // When run by the superuser the victim belongs to 4242, so the process's own IDs show that
        // no ownership came through the link.
        EXPECT_EQ(info.st_uid, ::geteuid());
        EXPECT_EQ(info.st_gid, ::getegid());
        EXPECT_EQ(bmp::ReadFile(dir.file("p.jpg")), ConvertToBytes(bitmap, 80));
        // The pointed-at file is checked last, for mode and contents: writing through the link
        // would have changed its bytes.
        ASSERT_EQ(::stat(victim.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(bmp::ReadFile(victim), kEarlierFile);
    }
}

// Two things are wrong at once, a read-only target and a width one pixel over the encoder's limit.
// The message tells which was found first.
TEST(OutputFile, CreationIsCheckedBeforeTheEncoderRefusesTheSize) {
    TempDir dir;
    bmp::WriteFile(dir.file("wide.bmp"), Claiming(65501, 1));
    bmp::WriteFile(dir.file("wide.jpg"), kEarlierFile);
    ::chmod(dir.file("wide.jpg").c_str(), 0444);
    EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(dir.file("wide.bmp"), dir.str(), 80)),
              "ﾌｧｲﾙ " + dir.str() + "/wide.jpg を作成できません");
}

TEST(EncoderLimits, A65500PixelWidePictureConverts) {
    // The 100 bytes of data cover 33 pixels of the first row; the rest is missing, which does not
    // stop the conversion.
    const auto file = ConvertToBytes(Claiming(65500, 2), 80);
    ASSERT_FALSE(file.empty());
    const auto segments = jpeg::Segments(file);
    // The frame header: 8 bits a sample, height 2, width 0xFFDC = 255 * 256 + 220 = 65500, then
    // three components with number, sampling and quantisation table. 0x22 against 0x11 means that
    // both colour components are stored at half the width and half the height.
    EXPECT_EQ(segments[4].payload,
              (std::vector<std::uint8_t>{8, 0, 2, 0xFF, 0xDC, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));
}

TEST(EncoderLimits, LargerPicturesFailWithTheEncodersCodeAndLeaveNothing) {
    const std::string tooBig =
        "JPEG ｴﾗｰ #" + std::to_string(JERR_IMAGE_TOO_BIG) + ": 画像が大きすぎます。JPEG は一辺 65500 ﾋﾟｸｾﾙまでです";
    // The limit holds for either side, and a negative height counts by its absolute value. The
    // largest headers also test the arithmetic: INT32_MAX pixels of 24 bits make a row of over 6
    // GB, beyond 32 bits. -INT32_MAX is used because INT32_MIN has no positive counterpart in 32
    // bits.
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>> cases = {
        {"Width65501", Claiming(65501, 1)},
        {"Height65501", Claiming(1, 65501)},
        {"TopDown65501", Claiming(3, -65501)},
        {"LargestHeader", Claiming(INT32_MAX, INT32_MAX)},
        {"LargestTopDown32", Claiming(INT32_MAX, -INT32_MAX, 32)},
        {"LargestRunLength", Claiming(INT32_MAX, INT32_MAX, 8, bmp::kCompressionRle8)},
        {"LargestOneBit", Claiming(INT32_MAX, 2, 1)},
    };
    for (const auto& [name, bitmap] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        bmp::WriteFile(dir.file("big.bmp"), bitmap);
        const ConversionResult result = ConvertBmpToJpeg(dir.file("big.bmp"), dir.str(), 80);
        EXPECT_EQ(result.outcome, ConversionOutcome::Failed);
        EXPECT_EQ(ErrorOf(result), tooBig);
        // The first round starts without a target, so the source must be alone afterwards; the
        // second repeats the refusal over an earlier file, which must keep its bytes.
        EXPECT_EQ(FolderEntries(dir.str()), std::vector<std::string>{"big.bmp"});

        bmp::WriteFile(dir.file("big.jpg"), kEarlierFile);
        EXPECT_EQ(ErrorOf(ConvertBmpToJpeg(dir.file("big.bmp"), dir.str(), 80)), tooBig);
        EXPECT_EQ(bmp::ReadFile(dir.file("big.jpg")), kEarlierFile);
        EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string>{"big.bmp", "big.jpg"}));
    }
}

TEST(OutputFile, AWriteThatFailsPartWayLeavesNothingBehind) {
    // The file size limit stands in for a full disk: a small limit fails the last write, a larger
    // one a write while the picture is still being encoded.
    const auto bitmap = bmp::Build(bmp::Bitmap24(bmp::Pattern(1500, 900)));
    // Makes sure that the complete file is well beyond both limits below; a smaller result could
    // be written in full under the larger one.
    ASSERT_GT(ConvertToBytes(bitmap, 100).size(), 600000u);
    for (rlim_t limit : {rlim_t(2000), rlim_t(400000)}) {
        SCOPED_TRACE(limit);
        TempDir dir;
        bmp::WriteFile(dir.file("p.bmp"), bitmap);
        bmp::WriteFile(dir.file("p.jpg"), kEarlierFile);
        // The bitmap, about 4 MB, is written by the parent beforehand; in the child even the
        // larger limit would cut it short.
        const std::string report =
            InChild(RLIMIT_FSIZE, limit, [&] { return Report(ConvertBmpToJpeg(dir.file("p.bmp"), dir.str(), 100)); });
        // EFBIG arrives as an ordinary write error because `InChild` ignores SIGXFSZ, whose
        // default action would end the child before it could tidy up or report.
        EXPECT_EQ(report,
                  "failed: ﾌｧｲﾙ " + dir.str() + "/p.jpg に書き込めません: " + SystemReason(EFBIG, Language::Japanese));
        EXPECT_EQ(bmp::ReadFile(dir.file("p.jpg")), kEarlierFile);
        EXPECT_EQ(FolderEntries(dir.str()), (std::vector<std::string>{"p.bmp", "p.jpg"}));
    }
}

TEST(Memory, AHugePictureClaimedByASmallFileConvertsInAFewRows) {
#if defined(__SANITIZE_ADDRESS__)
    // Skipping here keeps the test visible in the results of a sanitizer build instead of dropping
    // it.
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#else
    // The whole picture would take 190 MB as 24-bit pixels; the address space allowed is less.
    for (const auto& [name, bitmap] :
         {std::pair<const char*, std::vector<std::uint8_t>>{"Uncompressed", Claiming(65500, 1000)},
          std::pair<const char*, std::vector<std::uint8_t>>{"RunLength",
                                                            Claiming(65500, 1000, 8, bmp::kCompressionRle8)},
          std::pair<const char*, std::vector<std::uint8_t>>{"Masked", Claiming(65500, 1000, 16)}}) {
        SCOPED_TRACE(name);
        TempDir dir;
        bmp::WriteFile(dir.file("huge.bmp"), bitmap);
        // 150 << 20 is 157,286,400 bytes, against 65500 * 1000 * 3 = 196,500,000 for the picture.
        // The limit counts all address space, the program and its libraries included, so what is
        // left for pixels is smaller still.
        const std::string report = InChild(RLIMIT_AS, rlim_t(150) << 20, [&] {
            return Report(ConvertBmpToJpeg(dir.file("huge.bmp"), dir.str(), 80));
        });
        EXPECT_EQ(report, "converted");
        const auto segments = jpeg::Segments(bmp::ReadFile(dir.file("huge.jpg")));
        // Sizes are stored high byte first, height before width: 1000 is 3 * 256 + 232. The shift
        // binds tighter than the bitwise or, so no brackets are needed. Full dimensions show that
        // the rows without data were written too.
        EXPECT_EQ(segments[4].payload[1] << 8 | segments[4].payload[2], 1000);
        EXPECT_EQ(segments[4].payload[3] << 8 | segments[4].payload[4], 65500);
    }
#endif
}

}  // namespace
