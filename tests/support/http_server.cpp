#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vktest {

namespace {

// A TCP socket bound to a free loopback port; the port into *port.
int BoundLoopbackSocket(int* port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

LocalHttpServer::~LocalHttpServer() {
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

void LocalHttpServer::Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string LocalHttpServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int ClosedPort() {
    // The socket stays bound, never listening, for the rest of the process:
    // a connection to it is refused, and no other test's server (running in
    // parallel) can be given the port meanwhile.
    int port = 0;
    BoundLoopbackSocket(&port);
    return port;
}

SilentListener::SilentListener() {
    fd_ = BoundLoopbackSocket(&port_);
    listen(fd_, 4);
}

SilentListener::~SilentListener() { close(fd_); }

}  // namespace vktest
