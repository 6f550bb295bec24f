/*
 * Lets a program that has a catalogue open be asked, over a local socket, to come forward. Both
 * sides derive the socket's name from the catalogue's path; one line is sent and one comes back.
 * The answering side runs on Qt signals and needs an event loop, while the asking side blocks
 * until it has a reply or a wait times out.
 */
#include "platform/catalogue_beacon.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace gl::platform {

namespace {

constexpr const char* kRaise = "raise\n";
constexpr const char* kDone = "ok\n";

}  // namespace

// Different spellings of one path must give one name, so the path is made absolute and its links
// resolved first. The user id keeps users apart, and the shortened digest bounds the length.
std::string beaconName(const std::string& cataloguePath) {
    std::error_code error;
    std::filesystem::path path =
        std::filesystem::weakly_canonical(std::filesystem::absolute(cataloguePath, error), error);
    if (error) path = cataloguePath;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(path.string()), QCryptographicHash::Sha1).toHex().left(20);
    return "grooveledger-" + std::to_string(::getuid()) + "-" + digest.toStdString();
}

CatalogueBeacon::CatalogueBeacon(std::function<void()> comeForward) : m_comeForward(std::move(comeForward)) {}

CatalogueBeacon::~CatalogueBeacon() = default;

bool CatalogueBeacon::isAnswering() const { return m_server != nullptr && m_server->isListening(); }

void CatalogueBeacon::answerFor(const std::string& cataloguePath) {
    // A repeated call does nothing while listening, but tries again if the name was not obtained
    // before.
    if (cataloguePath == m_path && (cataloguePath.empty() || isAnswering())) return;
    m_path = cataloguePath;
    m_server.reset();
    if (cataloguePath.empty()) return;
    const QString name = QString::fromStdString(beaconName(cataloguePath));
    // Someone answering there keeps the name (listening would replace the
    // socket file); a file nobody answers on is what a program that ended
    // abruptly left behind.
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return;
        }
    }
    QLocalServer::removeServer(name);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) return;
    QLocalServer* raw = server.get();
    QObject::connect(raw, &QLocalServer::newConnection, raw, [this, raw] {
        while (QLocalSocket* socket = raw->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // A line may arrive in pieces; the rest triggers readyRead again.
                if (!socket->canReadLine()) return;
                if (socket->readLine(64) == kRaise) {
                    if (m_comeForward) m_comeForward();
                    socket->write(kDone);
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    m_server = std::move(server);
}

ForwardAnswer askToComeForward(const std::string& cataloguePath, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(beaconName(cataloguePath)));
    if (!socket.waitForConnected(std::min(timeoutMs, 1000))) return ForwardAnswer::NoneRunning;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs)) return ForwardAnswer::Busy;
    while (!socket.canReadLine()) {
        // The timeout applies to each wait, not to the whole exchange.
        if (!socket.waitForReadyRead(timeoutMs)) return ForwardAnswer::Busy;
    }
    return socket.readLine(64) == kDone ? ForwardAnswer::CameForward : ForwardAnswer::Busy;
}

}  // namespace gl::platform
