// File names that a later copy of the program hands to the copy that runs first, over a local
// socket in the first copy's private lock folder: only this user can reach it, and the first
// copy checks the caller's user id as well.
//
// A hand-over is one message: "PVF1", the number of names, then each name as its length and its
// bytes (numbers 4 bytes, big-endian). The first copy answers one byte, 'K', once it has the whole
// message; the names are then passed on from the event loop.
#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

class FileHandOverServer : public QObject {
public:
    using Receiver = std::function<void(const std::vector<std::string>& names)>;

    // Listens at `socketPath`, replacing a socket a dead copy left there: only the holder of the
    // program's claim may listen, so whatever is there is stale. Each hand-over reaches `receive`
    // on the event loop, one after the other, in the order they came in.
    FileHandOverServer(const std::string& socketPath, Receiver receive, QObject* parent = nullptr);
    ~FileHandOverServer() override;

    bool Listening() const;

private:
    struct Connection;
    void Accept();
    void Read(Connection& connection);
    void Drop(QLocalSocket* socket);

    QLocalServer* server_;
    Receiver receive_;
    std::vector<std::unique_ptr<Connection>> connections_;
};

// Hands `names` to the copy listening at `socketPath`. True once that copy has answered that it
// has them; false when there is no such copy or it does not answer within `timeout`.
bool HandFilesOver(const std::string& socketPath, const std::vector<std::string>& names,
                   std::chrono::milliseconds timeout);

// The most a hand-over may carry; a message beyond it is refused whole.
inline constexpr std::size_t kMaxHandOverNames = 1'000'000;
inline constexpr std::size_t kMaxHandOverNameBytes = 64 * 1024;
inline constexpr std::size_t kMaxHandOverBytes = 256u * 1024 * 1024;
