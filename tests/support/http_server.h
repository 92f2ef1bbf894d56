// A local HTTP server on the loopback address for tests (cpp-httplib): the
// test adds its routes to Routes(), then Start() serves them on a thread of
// their own until the server goes. Also loopback ports that never answer.
#pragma once

#include <httplib.h>

#include <string>
#include <thread>

namespace vktest {

class LocalHttpServer {
public:
    LocalHttpServer() = default;
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    httplib::Server& Routes() { return server_; }
    // Binds a free loopback port and returns once the server is listening.
    void Start();
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by path.
    std::string Url(const std::string& path) const;

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// A loopback port with nothing listening on it: held bound (not listening)
// until the process ends, so connections to it are refused.
int ClosedPort();

// A socket that listens but is never served: the kernel accepts
// connections, and nothing is ever answered.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace vktest
