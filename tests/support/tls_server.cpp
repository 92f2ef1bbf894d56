#include "support/tls_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace vktest {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};

bool AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return added;
}

bool WritePem(const std::filesystem::path& path, const std::function<int(std::FILE*)>& write) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    const bool written = write(f) == 1;
    return std::fclose(f) == 0 && written;
}

}  // namespace

bool MakeLoopbackCertificate(const std::filesystem::path& certFile,
                             const std::filesystem::path& keyFile) {
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, CertFree> cert(X509_new());
    if (!key || !cert) return false;
    X509* c = cert.get();
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
    X509_gmtime_adj(X509_getm_notBefore(c), -60);
    X509_gmtime_adj(X509_getm_notAfter(c), 3600);
    X509_set_pubkey(c, key.get());
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(c, name);
    if (!AddExtension(c, NID_subject_alt_name, "IP:127.0.0.1") ||
        !AddExtension(c, NID_basic_constraints, "critical,CA:TRUE") ||
        X509_sign(c, key.get(), EVP_sha256()) == 0)
        return false;
    return WritePem(keyFile,
                    [&](std::FILE* f) {
                        return PEM_write_PrivateKey(f, key.get(), nullptr, nullptr, 0, nullptr,
                                                    nullptr);
                    }) &&
           WritePem(certFile, [&](std::FILE* f) { return PEM_write_X509(f, c); });
}

LocalHttpsServer::LocalHttpsServer(const std::filesystem::path& dir)
    : cert_(dir / "loopback-cert.pem"), key_(dir / "loopback-key.pem") {
    if (MakeLoopbackCertificate(cert_, key_))
        server_ = std::make_unique<httplib::SSLServer>(cert_.c_str(), key_.c_str());
}

LocalHttpsServer::~LocalHttpsServer() {
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

void LocalHttpsServer::Start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!server_->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

std::string LocalHttpsServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace vktest
