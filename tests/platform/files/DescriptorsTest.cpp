// Closed standard descriptors are given /dev/null; open ones are left as they are.
#include "platform/files/Descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool IsDevNull(int fd) {
    struct stat info {
    }, null{};
    return ::fstat(fd, &info) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(info.st_mode) &&
           info.st_rdev == null.st_rdev;
}

TEST(StandardDescriptors, ClosedOnesGetDevNullOpenOnesStay) {
    struct Case {
        bool closed[3];
    };
    const Case cases[] = {{{true, true, true}}, {{false, true, false}}, {{true, false, true}}, {{false, false, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.closed[0] << c.closed[1] << c.closed[2]);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Open ones are a pipe here, so that they are told apart from /dev/null.
            int fds[2];
            if (::pipe(fds) != 0)
                ::_exit(100);
            for (int fd = 0; fd <= 2; ++fd)
                if (c.closed[fd])
                    ::close(fd);
                else
                    ::dup2(fds[1], fd);
            ::close(fds[0]);
            ::close(fds[1]);
            OpenNullOnClosedStandardDescriptors();
            int wrong = 0;
            for (int fd = 0; fd <= 2; ++fd)
                if (IsDevNull(fd) != c.closed[fd])
                    wrong |= 1 << fd;
            // The next file opened takes a number above the three.
            const int next = ::open("/dev/null", O_RDONLY);
            ::_exit(wrong | (next > 2 ? 0 : 8));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "bits: descriptors 0 1 2 wrong, 8 = a low number was free";
    }
}

}  // namespace
