// The listening side of the phone link: an IPv4 TCP server on a port the
// system chooses, whose connections go to a delegate, and the DNS-SD service
// that advertises the port. Main thread: connections and the publishing
// outcome arrive on the thread's event loop.
#pragma once

#include <QHostAddress>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QTcpServer;
class QTcpSocket;

namespace platform::net {
class NetService;
}

namespace studio {

class TCPServer;

// Every method is optional (the default does nothing).
class TCPServerDelegate {
public:
    virtual ~TCPServerDelegate() = default;
    virtual void serverDidEnableBonjour(TCPServer*, const std::string& /*name*/) {}
    virtual void serverDidNotEnableBonjour(TCPServer*, int /*error*/, const std::string& /*text*/) {}
    // A delegate that keeps the connection moves it out of `connection`;
    // one left there is closed at once.
    virtual void didAcceptConnectionForServer(TCPServer*, std::unique_ptr<QTcpSocket>& /*connection*/) {}
    // Whether serverDidEnableBonjour is answered (the publish callback does
    // more only then).
    virtual bool answersServerDidEnableBonjour() const { return false; }
};

struct TCPServerError {
    static constexpr const char* domain = "TCPServerErrorDomain";
    enum Code { CouldNotBindToIPv4Address = 1, CouldNotCreateSocket = 3 };
    int code = 0;
    std::string description() const;
};

class TCPServer {
public:
    TCPServer();
    ~TCPServer(); // stop

    TCPServer(const TCPServer&) = delete;
    TCPServer& operator=(const TCPServer&) = delete;

    // `port` 0: the system chooses one. A link restarted after its phone
    // left asks for the port it had, so a phone set up by address finds it.
    bool start(TCPServerError* error = nullptr, uint16_t port = 0);
    bool stop();
    bool enableBonjourWithDomain(const std::string& domain, const std::string& protocol, const std::string& name);
    void disableBonjour();
    // "_<identifier>._tcp."; none for an empty identifier.
    static std::optional<std::string> bonjourTypeFromIdentifier(const std::string& identifier);

    uint16_t port() const { return port_; }
    void setPort(uint16_t p) { port_ = p; }
    TCPServerDelegate* delegate() const { return delegate_; }
    void setDelegate(TCPServerDelegate* d) { delegate_ = d; }
    platform::net::NetService* netService() const { return netService_.get(); }
    bool listening() const;
    std::string description() const;

    // Callbacks of the service.
    void netServiceDidPublish(const std::string& name);
    void netServiceDidNotPublish(int error, const std::string& text);
    // Called for every accepted connection.
    void handleNewConnectionFromAddress(const QHostAddress& address, std::unique_ptr<QTcpSocket> connection);

private:
    TCPServerDelegate* delegate_ = nullptr; // not owned
    uint16_t port_ = 0;
    std::unique_ptr<QTcpServer> ipv4socket_;
    std::unique_ptr<platform::net::NetService> netService_;
};

} // namespace studio
