// SessionClaim: the user's own claims folder, the lock taken in it, the socket bound and listened on
// beside the lock, connected to, and the peer check.
#include "platform/desktop/SessionClaim.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char* kRuntimeSubfolder = "pictovert";
constexpr const char* kTemporarySubfolderPrefix = "pictovert-";
constexpr const char* kLockSuffix = ".lock";
constexpr const char* kSocketSuffix = ".socket";
// A stem longer than this gives way to its hash, so that "/proc/self/fd/<n>/<stem>.socket" always
// fits a socket address and the names stay well within a file name's bounds.
constexpr std::size_t kLongestStem = 64;

bool KeptAsIs(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_' || byte == '@' || byte == ':' || byte == '.';
}

std::string Escaped(std::string_view name) {
    static const char hex[] = "0123456789ABCDEF";
    std::string escaped;
    for (unsigned char byte : name) {
        if (KeptAsIs(byte)) {
            escaped += char(byte);
        } else {
            escaped += '%';
            escaped += hex[byte >> 4];
            escaped += hex[byte & 15];
        }
    }
    return escaped;
}

// 64-bit FNV-1a: stable across runs and builds, which is all a name's stand-in needs.
std::uint64_t NameHash(std::string_view name) {
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : name) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

// Nobody but the user may enter, read or write the open folder `fd`: it belongs to the user and
// grants the group and others nothing.
bool IsPrivateFolder(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// The folder `name` in the open folder `parent`, made 0700 when missing, opened without following a
// link, and kept only when it is the user's alone; -1 otherwise (another user made it first, or put
// a link there).
int OpenPrivateSubfolder(int parent, const char* name) {
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST)
        return -1;
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && !IsPrivateFolder(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int OpenFolderPath(const char* path, int flags) {
    if (path == nullptr || path[0] != '/')
        return -1;
    return ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
}

// "/proc/self/fd/<folder>/<file>": the file in the open folder, whatever has become of the folder's
// path, and short enough for a socket address however long that path is.
socklen_t FillAddress(sockaddr_un& address, int folder, const std::string& file) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const int length =
        std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", folder, file.c_str());
    if (length < 0 || std::size_t(length) >= sizeof address.sun_path)
        return 0;
    return socklen_t(offsetof(sockaddr_un, sun_path) + std::size_t(length) + 1);
}

// Closes the descriptor when the scope ends.
struct Closer {
    int fd;
    ~Closer() {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

std::string SessionClaim::FileStem(std::string_view name) {
    std::string stem = Escaped(name);
    if (stem.size() <= kLongestStem)
        return stem;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(NameHash(name)));
    return std::string("#") + digits;
}

SessionClaim::Places SessionClaim::SystemPlaces() {
    return {"/run/user/" + std::to_string(::geteuid()), "/tmp"};
}

int SessionClaim::OpenFolder(const Places& places) {
    // The runtime folder is taken only as the system makes it (the user's, 0700): anything else
    // there might be a folder another user can enter.
    const int runtime = OpenFolderPath(places.runtime.c_str(), O_NOFOLLOW);
    if (runtime >= 0) {
        const Closer closer{runtime};
        if (IsPrivateFolder(runtime))
            return OpenPrivateSubfolder(runtime, kRuntimeSubfolder);
    }
    const int base = OpenFolderPath(places.temporary.c_str(), 0);
    if (base < 0)
        return -1;
    const Closer closer{base};
    const std::string name = kTemporarySubfolderPrefix + std::to_string(::geteuid());
    return OpenPrivateSubfolder(base, name.c_str());
}

SessionClaim SessionClaim::Claim(std::string_view name) {
    const int folder = OpenFolder();
    if (folder < 0)
        return SessionClaim(Outcome::Unavailable, -1, -1);
    const Closer folderCloser{folder};
    const std::string stem = FileStem(name);

    const int lock = ::openat(folder, (stem + kLockSuffix).c_str(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (lock < 0)
        return SessionClaim(Outcome::Unavailable, -1, -1);
    Closer lockCloser{lock};
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0)
        return SessionClaim(errno == EWOULDBLOCK ? Outcome::HeldElsewhere : Outcome::Unavailable, -1, -1);

    // The lock is ours: a socket left by a holder that was killed is stale, and goes.
    const std::string socketFile = stem + kSocketSuffix;
    if (::unlinkat(folder, socketFile.c_str(), 0) != 0 && errno != ENOENT)
        return SessionClaim(Outcome::Unavailable, -1, -1);
    sockaddr_un address;
    const socklen_t length = FillAddress(address, folder, socketFile);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return SessionClaim(Outcome::Unavailable, -1, -1);
    if (length == 0 || ::bind(socket, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        ::listen(socket, SOMAXCONN) != 0) {
        ::close(socket);
        return SessionClaim(Outcome::Unavailable, -1, -1);
    }
    lockCloser.fd = -1;
    return SessionClaim(Outcome::Claimed, lock, socket);
}

SessionClaim::SessionClaim(SessionClaim&& other) noexcept
    : outcome_(other.outcome_), lock_(std::exchange(other.lock_, -1)), socket_(std::exchange(other.socket_, -1)) {
}

SessionClaim& SessionClaim::operator=(SessionClaim&& other) noexcept {
    if (this != &other) {
        Release();
        outcome_ = other.outcome_;
        lock_ = std::exchange(other.lock_, -1);
        socket_ = std::exchange(other.socket_, -1);
    }
    return *this;
}

SessionClaim::~SessionClaim() {
    Release();
}

void SessionClaim::Release() {
    // The socket first: once the lock is free, the next holder may remove and bind the socket file.
    if (socket_ >= 0)
        ::close(socket_);
    if (lock_ >= 0)
        ::close(lock_);
    socket_ = lock_ = -1;
}

int SessionClaim::KeepUntilExit() {
    lock_ = -1;
    return std::exchange(socket_, -1);
}

int ConnectToClaimHolder(std::string_view name) {
    const int folder = SessionClaim::OpenFolder();
    if (folder < 0)
        return -1;
    const Closer folderCloser{folder};
    sockaddr_un address;
    const socklen_t length = FillAddress(address, folder, SessionClaim::FileStem(name) + kSocketSuffix);
    if (length == 0)
        return -1;
    // Non-blocking: a holder that has stopped answering, its queue of waiting callers full, turns
    // the caller away at once instead of holding it up.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || !PeerIsThisUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ClaimHolderAnswers(std::string_view name, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        const int fd = ConnectToClaimHolder(name);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}
