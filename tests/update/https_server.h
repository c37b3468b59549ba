// A loopback HTTPS server for the update client's tests: port 0 on
// 127.0.0.1, its own EC CA made at start (written as PEM for QV_UPDATE_CA),
// routes scripted per path, request headers recorded. Every wait is bounded
// and stop() ends all connections.
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct HttpsRoute {
    int status = 200;
    std::string body;
    std::string location;   // a redirect's target (status 301/302)
    int trickleBytes = 0;   // send the body this many bytes at a time ...
    int trickleMs = 0;      // ... with this pause between pieces
    bool hang = false;      // answer nothing until the client goes
    bool cut = false;       // announce the whole body, send half, close
};

class HttpsServer {
  public:
    // dir: where the CA's PEM is written.
    explicit HttpsServer(const std::string &dir);
    ~HttpsServer();
    void route(const std::string &path, const HttpsRoute &r);
    std::string url(const std::string &path) const; // https://127.0.0.1:port/path
    int port() const { return port_; }
    const std::string &caFile() const { return caFile_; }
    // Request header blocks seen for path, in order.
    std::vector<std::string> requests(const std::string &path);
    void stop();

  private:
    void acceptLoop();
    void serve(int fd);
    void *ctx_ = nullptr; // SSL_CTX
    int listen_ = -1, port_ = 0;
    std::string caFile_;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> conns_;
    std::mutex mu_;
    std::map<std::string, HttpsRoute> routes_;
    std::map<std::string, std::vector<std::string>> seen_;
};
