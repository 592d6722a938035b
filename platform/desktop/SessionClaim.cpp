// SessionClaim: abstract-namespace sockets bound and listened on, connected to, and the peer check.
#include "platform/desktop/SessionClaim.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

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

// The room for an abstract address: the path field less its leading NUL.
constexpr std::size_t kAddressRoom = sizeof(sockaddr_un{}.sun_path) - 1;

socklen_t FillAddress(sockaddr_un& address, std::string_view name) {
    const std::string text = SessionClaim::Address(name);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, text.data(), text.size());
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + text.size());
}

}  // namespace

std::string SessionClaim::Address(std::string_view name) {
    const std::string prefix = "pictovert/" + std::to_string(::geteuid()) + "/";
    std::string address = prefix + Escaped(name);
    if (address.size() <= kAddressRoom)
        return address;
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(NameHash(name)));
    return prefix + "#" + digits;
}

SessionClaim SessionClaim::Claim(std::string_view name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return SessionClaim(Outcome::Unavailable, -1);
    sockaddr_un address;
    const socklen_t length = FillAddress(address, name);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const bool taken = errno == EADDRINUSE;
        ::close(fd);
        return SessionClaim(taken ? Outcome::HeldElsewhere : Outcome::Unavailable, -1);
    }
    if (::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        return SessionClaim(Outcome::Unavailable, -1);
    }
    return SessionClaim(Outcome::Claimed, fd);
}

SessionClaim::SessionClaim(SessionClaim&& other) noexcept
    : outcome_(other.outcome_), fd_(std::exchange(other.fd_, -1)) {
}

SessionClaim& SessionClaim::operator=(SessionClaim&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        outcome_ = other.outcome_;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

SessionClaim::~SessionClaim() {
    if (fd_ >= 0)
        ::close(fd_);
}

int SessionClaim::KeepUntilExit() {
    return std::exchange(fd_, -1);
}

int ConnectToClaimHolder(std::string_view name) {
    // Non-blocking: a holder that has stopped answering, its queue of waiting callers full, turns
    // the caller away at once instead of holding it up.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    const socklen_t length = FillAddress(address, name);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || !PeerIsThisUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool PeerIsThisUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer &&
           peer.uid == ::geteuid();
}
