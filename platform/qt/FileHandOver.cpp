// The hand-over socket: a QLocalServer in the first copy, a blocking QLocalSocket in the later one.
#include "platform/qt/FileHandOver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kMagic = QByteArrayLiteral("PVF1");
const char kReceived = 'K';

void AppendNumber(QByteArray& bytes, std::uint32_t number) {
    const char big[4] = {char(number >> 24), char(number >> 16), char(number >> 8), char(number)};
    bytes.append(big, 4);
}

bool ReadNumber(const QByteArray& bytes, qsizetype& at, std::uint32_t& number) {
    if (bytes.size() - at < 4)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + at);
    number = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    at += 4;
    return true;
}

// A caller of another user is turned away even should the folder's protection fail.
bool SameUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == geteuid();
}

enum class Parse { Incomplete, Complete, Refused };

// Reads one whole message from `bytes`; names are filled in only when it is complete.
Parse ParseMessage(const QByteArray& bytes, std::vector<std::string>& names) {
    if (bytes.size() < kMagic.size())
        return kMagic.startsWith(bytes) ? Parse::Incomplete : Parse::Refused;
    if (!bytes.startsWith(kMagic))
        return Parse::Refused;
    qsizetype at = kMagic.size();
    std::uint32_t count = 0;
    if (!ReadNumber(bytes, at, count))
        return Parse::Incomplete;
    if (count > kMaxHandOverNames)
        return Parse::Refused;
    std::vector<std::string> read;
    read.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        if (!ReadNumber(bytes, at, length))
            return Parse::Incomplete;
        if (length > kMaxHandOverNameBytes)
            return Parse::Refused;
        if (bytes.size() - at < qsizetype(length))
            return Parse::Incomplete;
        read.emplace_back(bytes.constData() + at, length);
        at += length;
    }
    if (at != bytes.size())
        return Parse::Refused;
    names = std::move(read);
    return Parse::Complete;
}

} // namespace

struct FileHandOverServer::Connection {
    QLocalSocket* socket;
    QByteArray bytes;
    bool answered = false;
};

FileHandOverServer::FileHandOverServer(const std::string& socketPath, Receiver receive, QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)), receive_(std::move(receive)) {
    const QString path = QString::fromLocal8Bit(socketPath.data(), qsizetype(socketPath.size()));
    QLocalServer::removeServer(path);
    // The folder it lies in is this user's alone, which is what keeps others out; the socket's own
    // mode says the same. (Qt's access options would make it elsewhere and rename it into place.)
    if (!server_->listen(path))
        return;
    ::chmod(socketPath.c_str(), S_IRUSR | S_IWUSR);
    connect(server_, &QLocalServer::newConnection, this, &FileHandOverServer::Accept);
}

FileHandOverServer::~FileHandOverServer() {
    // Closing removes the socket file: a copy started from now on finds no one to hand over to.
    server_->close();
}

bool FileHandOverServer::Listening() const { return server_->isListening(); }

void FileHandOverServer::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!SameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_.push_back(std::make_unique<Connection>(Connection{socket, {}}));
        Connection* connection = connections_.back().get();
        connect(socket, &QLocalSocket::readyRead, this, [this, connection] { Read(*connection); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { Drop(socket); });
        if (socket->bytesAvailable() > 0)
            Read(*connection);
    }
}

void FileHandOverServer::Read(Connection& connection) {
    if (connection.answered)
        return;
    connection.bytes += connection.socket->readAll();
    std::vector<std::string> names;
    Parse parse = connection.bytes.size() > qsizetype(kMaxHandOverBytes) ? Parse::Refused
                                                                          : ParseMessage(connection.bytes, names);
    if (parse == Parse::Incomplete)
        return;
    if (parse == Parse::Refused) {
        connection.socket->abort();
        return;
    }
    connection.answered = true;
    connection.bytes.clear();
    connection.socket->write(&kReceived, 1);
    connection.socket->flush();
    // The receiver may open message boxes; it runs from the event loop, not inside this read.
    QPointer<FileHandOverServer> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, names = std::move(names)] {
            if (self && self->receive_)
                self->receive_(names);
        },
        Qt::QueuedConnection);
}

void FileHandOverServer::Drop(QLocalSocket* socket) {
    for (auto it = connections_.begin(); it != connections_.end(); ++it) {
        if ((*it)->socket == socket) {
            connections_.erase(it);
            break;
        }
    }
    socket->deleteLater();
}

bool HandFilesOver(const std::string& socketPath, const std::vector<std::string>& names,
                   std::chrono::milliseconds timeout) {
    if (names.size() > kMaxHandOverNames)
        return false;
    QByteArray message = kMagic;
    AppendNumber(message, std::uint32_t(names.size()));
    for (const std::string& name : names) {
        if (name.size() > kMaxHandOverNameBytes)
            return false;
        AppendNumber(message, std::uint32_t(name.size()));
        message.append(name.data(), qsizetype(name.size()));
    }
    if (message.size() > qsizetype(kMaxHandOverBytes))
        return false;

    QElapsedTimer clock;
    clock.start();
    auto left = [&] { return int(std::max<qint64>(0, timeout.count() - clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(socketPath.data(), qsizetype(socketPath.size())));
    if (!socket.waitForConnected(left()))
        return false;
    socket.write(message);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(left()))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(left()))
            return false;
    char answer = 0;
    const bool received = socket.read(&answer, 1) == 1 && answer == kReceived;
    socket.disconnectFromServer();
    return received;
}
