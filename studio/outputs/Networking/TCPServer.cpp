/*
 * Listens on an IPv4 port, hands accepted sockets to a delegate and can announce the port over
 * Bonjour. start must succeed before enableBonjourWithDomain, which needs the bound port.
 * Publishing results come back through callbacks to the delegate, and a successful one also
 * updates the link's shared name and posts a notification. stop withdraws the announcement before
 * it closes the listener.
 */
#include "studio/outputs/Networking/TCPServer.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/net/NetService.h"
#include "studio/outputs/Networking/PhoneFrame.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

namespace studio {

std::string TCPServerError::description() const
{
    return std::string("The operation couldn't be completed. (") + domain + " error " + std::to_string(code) + ".)";
}

TCPServer::TCPServer() = default;

TCPServer::~TCPServer()
{
    stop();
}

bool TCPServer::start(TCPServerError* error, uint16_t port)
{
    // A second start keeps the running listener and ignores the new port.
    if (ipv4socket_)
        return true;
    auto server = std::make_unique<QTcpServer>();
    // On Unix QTcpServer sets SO_REUSEADDR on the listening socket itself.
    if (!server->listen(QHostAddress::AnyIPv4, port)) {
        // A port in use or refused by the system is reported as a bind error, any other failure as
        // a socket error. The caller may pass null.
        if (error)
            error->code = server->serverError() == QAbstractSocket::AddressInUseError ||
                                  server->serverError() == QAbstractSocket::SocketAccessError
                              ? TCPServerError::CouldNotBindToIPv4Address
                              : TCPServerError::CouldNotCreateSocket;
        return false;
    }
    // Read back from the socket because port 0 lets the system choose one.
    port_ = server->serverPort();
    // The server is also the context object, so the connection ends with it. The raw pointer s
    // stays valid when ownership moves to ipv4socket_ below.
    QObject::connect(server.get(), &QTcpServer::newConnection, server.get(), [this, s = server.get()] {
        while (QTcpSocket* c = s->nextPendingConnection()) {
            // Qt makes the socket a child of the server; detached, it has the unique_ptr as its
            // single owner and can outlive the server.
            c->setParent(nullptr);
            handleNewConnectionFromAddress(c->peerAddress(), std::unique_ptr<QTcpSocket>(c));
            if (ipv4socket_.get() != s)
                return; // the delegate let go of this server
        }
    });
    ipv4socket_ = std::move(server);
    return true;
}

bool TCPServer::stop()
{
    disableBonjour();
    // After a first stop the pointer is empty, so calling again, as the destructor may, does
    // nothing here.
    if (ipv4socket_) {
        ipv4socket_->close();
        // Inside its own newConnection signal the server must outlive the call.
        ipv4socket_.release()->deleteLater();
    }
    return true;
}

bool TCPServer::listening() const
{
    return ipv4socket_ && ipv4socket_->isListening();
}

bool TCPServer::enableBonjourWithDomain(const std::string& domain, const std::string& protocol,
                                        const std::string& name)
{
    if (protocol.empty() || !ipv4socket_)
        return false;
    auto service = std::make_unique<platform::net::NetService>(domain, protocol, name, port_);
    // Both callbacks are set before publish so that no result can arrive without a receiver.
    service->onPublished = [this](const std::string& n) { netServiceDidPublish(n); };
    service->onNotPublished = [this](int e, const std::string& t) { netServiceDidNotPublish(e, t); };
    std::string why;
    if (!service->publish(&why)) {
        std::fprintf(stderr, "Bonjour: %s\n", why.c_str());
        return false;
    }
    // Replaces an earlier service only once the new one has started publishing; a failure above
    // leaves the earlier one in place.
    netService_ = std::move(service);
    return true;
}

void TCPServer::disableBonjour()
{
    netService_.reset();
}

std::optional<std::string> TCPServer::bonjourTypeFromIdentifier(const std::string& identifier)
{
    if (identifier.empty())
        return std::nullopt;
    // "abc" becomes "_abc._tcp.".
    return "_" + identifier + "._tcp.";
}

std::string TCPServer::description() const
{
    char head[96];
    // The cast keeps the low 32 bits of the address, enough for eight hex digits.
    std::snprintf(head, sizeof head, "<TCPServer = 0x%08X | port %d | netService = ",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)), port_);
    return head + (netService_ ? netService_->description() : std::string("(null)")) + ">";
}

void TCPServer::netServiceDidPublish(const std::string& name)
{
    std::printf("netServiceDidPublish\n");
    std::fflush(stdout);
    if (!delegate_ || !delegate_->answersServerDidEnableBonjour())
        return;
    delegate_->serverDidEnableBonjour(this, name);
    std::fprintf(stderr, "Bonjour service published as %s\n", name.c_str());
    // Set before the post so that observers of the notification find the new name. Without a
    // delegate that answers, neither step happens.
    senderName = name;
    platform::foundation::NotificationCenter::defaultCenter().postNotificationName(
        needsetIphoneAutoConnectionNotification);
}

void TCPServer::netServiceDidNotPublish(int error, const std::string& text)
{
    if (delegate_)
        delegate_->serverDidNotEnableBonjour(this, error, text);
}

void TCPServer::handleNewConnectionFromAddress(const QHostAddress&, std::unique_ptr<QTcpSocket> connection)
{
    if (delegate_)
        delegate_->didAcceptConnectionForServer(this, connection);
    // The delegate keeps a connection by moving it out of the pointer. One still here was not
    // taken, or there is no delegate, so it is dropped at once and deleted from the event loop.
    if (connection) {
        connection->abort();
        connection.release()->deleteLater();
    }
}

} // namespace studio
