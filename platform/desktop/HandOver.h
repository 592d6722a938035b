// The file names a later copy of the program hands to the copy that holds the program's claim,
// over the claim's socket (SessionClaim), with the activation token its launcher gave it: on Wayland
// only a window that shows such a token may come forward, so the copy whose window stays must
// have the later copy's.
//
// A hand-over is one message: "PVF3", the token as its length and its bytes (length 0: none),
// the number of names, then each name as its length and its bytes (numbers 4 bytes, big-endian).
// The holder answers one byte: kHandOverTaken when it takes the names into its list,
// kHandOverRefused when it will not (it is closing). The holder takes the names only once its
// answer has reached the caller's socket, and the caller ends only once it has read that answer,
// so the names are never in neither copy.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kHandOverTaken = 'K';
inline constexpr char kHandOverRefused = 'N';

// The most a hand-over may carry; a message beyond it is refused whole.
inline constexpr std::size_t kMaxHandOverNames = 1'000'000;
inline constexpr std::size_t kMaxHandOverNameBytes = 64 * 1024;
inline constexpr std::size_t kMaxHandOverBytes = 64u * 1024 * 1024;
inline constexpr std::size_t kMaxActivationTokenBytes = 4096;

// The message for `names` and `activationToken`; empty when they exceed the bounds above.
std::string EncodeHandOver(const std::vector<std::string>& names, const std::string& activationToken = {});

// The token the launcher of this process gave it to bring its window forward (XDG_ACTIVATION_TOKEN,
// set by Wayland desktops); empty when there is none or it is beyond the bound above.
std::string LauncherActivationToken();

// Reads one message as its bytes come in, in pieces of any size: each byte is looked at once, and
// what it holds is bounded by the limits above.
class HandOverDecoder {
public:
    enum class State { Incomplete, Complete, Refused };

    // Takes the next bytes. Once Complete or Refused, further bytes refuse the message.
    State Feed(std::string_view bytes);
    State state() const { return state_; }
    // The names of a complete message.
    std::vector<std::string> TakeNames() { return std::move(names_); }
    // The activation token of a complete message; empty when the caller had none.
    const std::string& ActivationToken() const { return token_; }

private:
    enum class Stage { Magic, TokenLength, Token, Count, Length, Name, Done };
    // Reads a 4-byte number into `number_` from `bytes`; true once all four have come.
    bool ReadNumber(std::string_view& bytes);

    State state_ = State::Incomplete;
    Stage stage_ = Stage::Magic;
    std::size_t got_ = 0;  // bytes of the magic or of the number read so far
    std::uint32_t number_ = 0;
    std::uint32_t count_ = 0;
    std::uint32_t length_ = 0;
    std::size_t total_ = 0;
    std::string token_;
    std::string name_;
    std::vector<std::string> names_;
};

enum class HandOverAnswer {
    Taken,        // the holder has the names
    Refused,      // the holder answered that it will not take them
    Unreachable,  // nobody holds the name, the holder is another user, or it did not answer in time
};

// Hands `names` and `activationToken` to the holder of the claim `claimName` and waits for its
// answer, at most `timeout` in all.
HandOverAnswer HandFilesOver(std::string_view claimName, const std::vector<std::string>& names,
                             const std::string& activationToken, std::chrono::milliseconds timeout);
