// A local HTTPS server on the loopback address for tests (cpp-httplib with
// OpenSSL), with a self-signed certificate for 127.0.0.1 made when the
// server is: clients trust it through the certificate file, CertFile().
#pragma once

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace vktest {

// Writes a fresh key and a self-signed certificate for the address
// 127.0.0.1, valid for an hour, as PEM files; false when they cannot be made.
bool MakeLoopbackCertificate(const std::filesystem::path& certFile,
                             const std::filesystem::path& keyFile);

class LocalHttpsServer {
public:
    // The key and certificate go into dir.
    explicit LocalHttpsServer(const std::filesystem::path& dir);
    ~LocalHttpsServer();
    LocalHttpsServer(const LocalHttpsServer&) = delete;
    LocalHttpsServer& operator=(const LocalHttpsServer&) = delete;

    // False when the certificate or the server could not be made.
    bool Valid() const { return server_ && server_->is_valid(); }
    httplib::Server& Routes() { return *server_; }
    // Binds a free loopback port and returns once the server is listening.
    void Start();
    // "https://127.0.0.1:PORT" followed by path.
    std::string Url(const std::string& path) const;
    const std::filesystem::path& CertFile() const { return cert_; }

private:
    std::filesystem::path cert_, key_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace vktest
