// The registry of temporary files in flight and the termination handlers that remove them. The
// handler may interrupt any thread at any point, so the registry is a fixed table of atomic
// pointers, and the handler does nothing but atomic exchanges, unlink and re-raising the signal.
#include "platform/files/InFlightTemporaries.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every signal a user or the system sends to end a program (a terminal's keys, kill, logout, a
// timer): each would otherwise end the program without a word and leave its temporaries.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// A batch keeps its files in flight within the table (see kTemporarySlots); a file that finds no
// free slot all the same is only left to a later sweep of stale temporaries, as after SIGKILL.
constexpr std::size_t kSlots = kTemporarySlots;

// A slot holds nothing, a registered name, this mark while its folder is being filled in, or the
// claimed mark once the handler has taken the name.
const char kClaimedMark = 0;
const char* const kClaimed = &kClaimedMark;
const char kReservedMark = 0;
const char* const kReserved = &kReservedMark;

std::atomic<const char*> slots[kSlots];
// The folder each slot's name is in (AT_FDCWD for a path), and the file it was made as where that
// is known, written before the name.
std::atomic<int> folders[kSlots];
std::atomic<bool> identified[kSlots];
std::atomic<dev_t> devices[kSlots];
std::atomic<ino_t> inodes[kSlots];
std::atomic<bool> ending{false};
// Where the polite signals are reported instead, while a program has asked for them; each report
// is taken once, and a signal that comes again takes the hard way.
std::atomic<int> reportFd{-1};
std::atomic<unsigned> politeSignals{0};
std::atomic<unsigned> reported{0};
// Threads between deciding to create a temporary file and registering it.
std::atomic<int> creators{0};

static_assert(std::atomic<const char*>::is_always_lock_free, "the handler needs lock-free slots");
static_assert(std::atomic<bool>::is_always_lock_free, "the handler needs a lock-free flag");
static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free count");
static_assert(std::atomic<dev_t>::is_always_lock_free && std::atomic<ino_t>::is_always_lock_free,
              "the handler needs lock-free identities");

unsigned SignalBit(int signalNumber) {
    return signalNumber > 0 && signalNumber < 32 ? 1u << signalNumber : 0u;
}

void RemoveAllAndEnd(int signalNumber) {
    const int savedErrno = errno;
    const unsigned bit = SignalBit(signalNumber);
    const int fd = reportFd.load();
    if (fd >= 0 && (politeSignals.load() & bit) && !(reported.fetch_or(bit) & bit)) {
        const char number = char(signalNumber);
        if (::write(fd, &number, 1) == 1) {
            errno = savedErrno;
            return;
        }
    }
    // A second signal (on another thread) while the first one is cleaning up only has to wait
    // for the end the first one brings.
    if (ending.exchange(true)) {
        for (;;)
            ::pause();
    }
    // A creator either saw the flag and creates nothing, or counted itself before the flag was
    // set and is seen here; it runs with these signals blocked, so it is not this thread and it
    // registers its file in a moment.
    while (creators.load() != 0) {
    }
    for (std::size_t i = 0; i < kSlots; ++i) {
        const char* name = slots[i].exchange(kClaimed);
        if (name == nullptr || name == kClaimed || name == kReserved)
            continue;
        struct stat there {};
        if (!identified[i].load() || (::fstatat(folders[i].load(), name, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                                      there.st_dev == devices[i].load() && there.st_ino == inodes[i].load()))
            ::unlinkat(folders[i].load(), name, 0);
    }
    // End as the signal itself would: the caller's shell sees "killed by SIGINT", not an exit
    // status. The signal is blocked while this handler runs and is delivered as it returns.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    ::sigaction(signalNumber, &plain, nullptr);
    ::raise(signalNumber);
    errno = savedErrno;
}

}  // namespace

void RemoveTemporariesOnTermination() {
    // Over the file size limit (ulimit -f) a write fails, and that one file with it, instead of
    // the whole program ending.
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction handler {};
    handler.sa_handler = RemoveAllAndEnd;
    // A reported signal returns to what it interrupted: a read or write there simply goes on.
    handler.sa_flags = SA_RESTART;
    ::sigemptyset(&handler.sa_mask);
    for (int signalNumber : kTerminationSignals)
        ::sigaddset(&handler.sa_mask, signalNumber);
    for (int signalNumber : kTerminationSignals) {
        struct sigaction current {};
        if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signalNumber, &handler, nullptr);
    }
}

void ForgetTemporary(const char* path) {
    for (std::atomic<const char*>& slot : slots) {
        const char* expected = path;
        if (slot.compare_exchange_strong(expected, nullptr))
            return;
    }
    // Not found: either it never found a slot, or the handler took it and is ending the program.
    if (ending.load()) {
        for (;;)
            ::pause();
    }
}

TemporaryCreation::TemporaryCreation() {
    sigset_t blocked;
    ::sigemptyset(&blocked);
    for (int signalNumber : kTerminationSignals)
        ::sigaddset(&blocked, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
    creators.fetch_add(1);
    permitted_ = !ending.load();
    // Too late: a handler may already be waiting for the count to fall.
    if (!permitted_)
        creators.fetch_sub(1);
}

TemporaryCreation::~TemporaryCreation() {
    if (permitted_)
        creators.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void TemporaryCreation::Remember(int folderFd, const char* name) {
    Register(folderFd, name, nullptr);
}

void TemporaryCreation::Remember(int folderFd, const char* name, int fd) {
    struct stat made {};
    Register(folderFd, name, ::fstat(fd, &made) == 0 ? &made : nullptr);
}

void TemporaryCreation::Register(int folderFd, const char* name, const struct stat* made) {
    // The handler cannot sweep while this creation is counted, so the slot is filled in two steps.
    for (std::size_t i = 0; i < kSlots; ++i) {
        const char* expected = nullptr;
        if (slots[i].compare_exchange_strong(expected, kReserved)) {
            folders[i].store(folderFd);
            identified[i].store(made != nullptr);
            if (made) {
                devices[i].store(made->st_dev);
                inodes[i].store(made->st_ino);
            }
            slots[i].store(name);
            return;
        }
    }
}

void TemporaryCreation::Remember(const char* path) {
    Remember(AT_FDCWD, path);
}

void ReportTerminationSignals(int fd, std::initializer_list<int> signalNumbers) {
    unsigned mask = 0;
    for (int signalNumber : signalNumbers)
        mask |= SignalBit(signalNumber);
    politeSignals.store(mask);
    reported.store(0);
    reportFd.store(fd);
}
