#pragma once
// A stand-in for the support server's diagnostics API on 127.0.0.1, started
// by the test itself. It keeps every request it receives and answers in the
// way the test chooses.

#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace test_support {

// The records of a sealed log or batch file, opened with private_hex and parsed,
// in file order; each line must end with CR LF.
std::vector<nlohmann::ordered_json> open_sealed_file(const std::string& path, const QString& private_hex);

class FakeSupport {
 public:
  enum class Reply {
    Stored,           // {"stored": true}
    Duplicate,        // {"stored": false, "duplicate": true}
    StoredZero,       // {"stored": 0}
    EmptyBody,        // 200 with no body
    NotJson,          // 200 with text that is not JSON
    NotObject,        // 200 with a JSON list
    ServerError,      // 500 {"stored": true}
    Redirect,         // 302 to a path that would store
    Held,             // {"stored": true} once let_go() is called, or after 20 seconds
  };

  struct Request {
    std::string path;
    std::string content_type;
    std::string user_agent;
    nlohmann::ordered_json body;  // null when the body was not JSON
  };

  // How the password-reset endpoints answer.
  struct Answer {
    int status = 200;
    std::string body;
  };
  using Answerer = std::function<Answer(const Request&)>;

  // tls: serve HTTPS with a self-signed certificate for 127.0.0.1, which no
  // properly checking client accepts.
  explicit FakeSupport(bool tls = false);
  ~FakeSupport();

  // "http://127.0.0.1:<port>" ("https://" with tls)
  QString base_url() const;
  void set_reply(Reply reply);
  // Answers "/api/v1/pwreset" and "/api/v1/pwreset/email" (404 until set).
  // Called on the server's thread.
  void set_pwreset(Answerer answer);
  std::vector<Request> requests() const;
  // How many requests wait for let_go() to be answered.
  int held() const;
  // Answers the requests held, and every later one at once.
  void let_go();
  // The key pair of this server: records sealed to public_hex open with private_hex.
  const QString& private_hex() const { return private_hex_; }
  const QString& public_hex() const { return public_hex_; }
  // Every record of every batch received, opened and parsed, in arrival order.
  std::vector<nlohmann::ordered_json> opened_records() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  QString private_hex_, public_hex_;
};

}  // namespace test_support
