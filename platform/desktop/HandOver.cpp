// The hand-over message, its incremental reader, and the caller's side of the exchange.
#include "platform/desktop/HandOver.h"

#include "platform/desktop/SessionClaim.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::string_view kMagic = "PVF3";

// Most significant byte first, whatever the machine's own order: 300 goes out as 00 00 01 2C, the
// order in which ReadNumber shifts the bytes back in.
void AppendNumber(std::string& bytes, std::uint32_t number) {
    const char big[4] = {char(number >> 24), char(number >> 16), char(number >> 8), char(number)};
    bytes.append(big, 4);
}

// Waits until `fd` is ready for `events` or the deadline has passed; false then.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        // Worked out anew on each pass, so a wait cut short by a signal does not move the
        // deadline. Less than a whole millisecond left rounds down to zero and counts as passed.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready{fd, events, 0};
        const int result = ::poll(&ready, 1, int(left.count()));
        if (result > 0)
            return true;
        if (result < 0 && errno != EINTR)
            return false;
    }
}

}  // namespace

// Layout: magic, token length, token, name count, then the length and bytes of each name; one name
// "ab" without a token makes 4+4+4+4+2 = 18 bytes. Even without names a message has 12 bytes, so
// an empty result can only mean that a limit was exceeded.
std::string EncodeHandOver(const std::vector<std::string>& names, const std::string& activationToken) {
    if (names.size() > kMaxHandOverNames || activationToken.size() > kMaxActivationTokenBytes)
        return {};
    std::string message(kMagic);
    AppendNumber(message, std::uint32_t(activationToken.size()));
    message += activationToken;
    AppendNumber(message, std::uint32_t(names.size()));
    for (const std::string& name : names) {
        if (name.size() > kMaxHandOverNameBytes)
            return {};
        AppendNumber(message, std::uint32_t(name.size()));
        message += name;
        if (message.size() > kMaxHandOverBytes)
            return {};
    }
    return message;
}

// Keeps a half-read number in number_ and got_ between calls: after 00 00 it returns false, and 01
// 2C in the next piece completes 300. got_ must be 0 when a number begins.
bool HandOverDecoder::ReadNumber(std::string_view& bytes) {
    while (got_ < 4 && !bytes.empty()) {
        number_ = number_ << 8 | static_cast<unsigned char>(bytes.front());
        bytes.remove_prefix(1);
        ++got_;
    }
    if (got_ < 4)
        return false;
    got_ = 0;
    return true;
}

// Takes the message in pieces cut at any byte, since the stage and the partial fields carry over
// between calls. Refused is final; Complete turns into Refused when more bytes follow.
HandOverDecoder::State HandOverDecoder::Feed(std::string_view bytes) {
    if (state_ != State::Incomplete) {
        if (!bytes.empty())
            state_ = State::Refused;
        return state_;
    }
    total_ += bytes.size();
    if (total_ > kMaxHandOverBytes)
        return state_ = State::Refused;
    while (!bytes.empty()) {
        switch (stage_) {
        case Stage::Magic:
            if (bytes.front() != kMagic[got_])
                return state_ = State::Refused;
            bytes.remove_prefix(1);
            if (++got_ == kMagic.size()) {
                got_ = 0;
                stage_ = Stage::TokenLength;
            }
            break;
        case Stage::TokenLength:
            if (!ReadNumber(bytes))
                break;
            if (number_ > kMaxActivationTokenBytes)
                return state_ = State::Refused;
            length_ = number_;
            stage_ = length_ == 0 ? Stage::Count : Stage::Token;
            break;
        case Stage::Token: {
            const std::size_t take = std::min<std::size_t>(length_ - token_.size(), bytes.size());
            token_.append(bytes.data(), take);
            bytes.remove_prefix(take);
            if (token_.size() == length_)
                stage_ = Stage::Count;
            break;
        }
        case Stage::Count:
            if (!ReadNumber(bytes))
                break;
            if (number_ > kMaxHandOverNames)
                return state_ = State::Refused;
            count_ = number_;
            // The count is only the sender's word until the names arrive, so the room reserved up
            // front is capped.
            names_.reserve(std::min<std::size_t>(count_, 4096));
            stage_ = count_ == 0 ? Stage::Done : Stage::Length;
            break;
        case Stage::Length:
            if (!ReadNumber(bytes))
                break;
            if (number_ > kMaxHandOverNameBytes)
                return state_ = State::Refused;
            length_ = number_;
            name_.clear();
            stage_ = Stage::Name;
            break;
        case Stage::Name: {
            const std::size_t take = std::min<std::size_t>(length_ - name_.size(), bytes.size());
            name_.append(bytes.data(), take);
            bytes.remove_prefix(take);
            break;
        }
        case Stage::Done:
            // Bytes after the last name: no message of ours.
            return state_ = State::Refused;
        }
        // Checked after the switch, so that a name of length 0 is finished by its length alone:
        // when it is the last one, no further byte comes to run the loop again.
        if (stage_ == Stage::Name && name_.size() == length_) {
            names_.push_back(std::move(name_));
            name_.clear();
            stage_ = names_.size() == count_ ? Stage::Done : Stage::Length;
        }
    }
    if (stage_ == Stage::Done)
        state_ = State::Complete;
    return state_;
}

// A token over the limit is dropped here, because EncodeHandOver would give no message at all for
// it and the files would not be handed over.
std::string LauncherActivationToken() {
    const char* token = std::getenv("XDG_ACTIVATION_TOKEN");
    if (!token || std::string_view(token).size() > kMaxActivationTokenBytes)
        return {};
    return token;
}

HandOverAnswer HandFilesOver(std::string_view claimName, const std::vector<std::string>& names,
                             const std::string& activationToken, std::chrono::milliseconds timeout) {
    // One deadline for sending and for waiting for the answer together, not a fresh timeout for
    // each.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string message = EncodeHandOver(names, activationToken);
    if (message.empty())
        return HandOverAnswer::Unreachable;
    const int fd = ConnectToClaimHolder(claimName);
    if (fd < 0)
        return HandOverAnswer::Unreachable;
    std::size_t sent = 0;
    HandOverAnswer answer = HandOverAnswer::Unreachable;
    while (sent < message.size()) {
        // Without MSG_NOSIGNAL, a holder that has closed its end could end this process by
        // SIGPIPE; with it, send fails with EPIPE and the answer stays Unreachable.
        const ssize_t put = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (put > 0) {
            sent += std::size_t(put);
        } else if (put < 0 && errno != EINTR && (errno != EAGAIN || !WaitFor(fd, POLLOUT, deadline))) {
            ::close(fd);
            return answer;
        }
    }
    // The answer is read once more after the deadline: an answer that came just then still counts,
    // since the holder has acted on it.
    bool waited = WaitFor(fd, POLLIN, deadline);
    for (;;) {
        char byte = 0;
        // Must not block, since the last read can come after the deadline with nothing there.
        const ssize_t got = ::recv(fd, &byte, 1, MSG_DONTWAIT);
        if (got == 1) {
            answer = byte == kHandOverTaken ? HandOverAnswer::Taken : HandOverAnswer::Refused;
            break;
        }
        // The holder closed without answering, the connection failed, or the deadline had passed
        // before this read: the answer stays Unreachable.
        if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN) || !waited)
            break;
        if (got < 0 && errno == EAGAIN)
            waited = WaitFor(fd, POLLIN, deadline);
    }
    ::close(fd);
    return answer;
}
