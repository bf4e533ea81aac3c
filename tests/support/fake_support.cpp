/*
 * Runs an HTTP or HTTPS server on a loopback port inside the test process and opens the encrypted
 * records sent to it. Handlers run on the server's threads while the test calls from its own, so
 * the chosen reply, the requests kept and the count of those held are shared under one mutex. A
 * diagnostics or reset request is recorded before it is answered, so a test can see it while its
 * reply is still held back. Shutting down goes release, stop, join: a handler still holding a
 * request would otherwise keep the join waiting.
 */
#include "tests/support/fake_support.h"

#include <httplib.h>

#include <QFile>
#include <QTemporaryDir>
#include <condition_variable>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <thread>

#include "zel/system/diagcrypto.h"

namespace test_support {

namespace {

// A fresh self-signed certificate and its key, as PEM files in dir.
void write_self_signed(const QString& dir, std::string& cert_path, std::string& key_path) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Offsets in seconds from now: valid from an hour ago to an hour ahead, so the certificate is
  // already in force when first used.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name and the key signs its own certificate, which makes it
  // self-signed. Signing comes last because the signature covers the fields set above.
  X509_set_issuer_name(cert, name);
  X509_sign(cert, key, EVP_sha256());
  cert_path = (dir + "/cert.pem").toStdString();
  key_path = (dir + "/key.pem").toStdString();
  FILE* f = fopen(cert_path.c_str(), "wb");
  PEM_write_X509(f, cert);
  fclose(f);
  f = fopen(key_path.c_str(), "wb");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
}

}  // namespace

// The handlers capture a plain pointer to this, so it must outlive the server's thread; the
// destructor joins that thread before impl_ is freed.
struct FakeSupport::Impl {
  QTemporaryDir files;
  std::unique_ptr<httplib::Server> owned;
  bool tls = false;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  Reply reply = Reply::Stored;
  std::vector<Request> requests;
  std::condition_variable let_go;
  bool released = false;  // let_go() was called: nothing is held any more
  // Handlers waiting at this moment; it goes down again as each one is answered.
  int held = 0;
  Answerer pwreset;
};

FakeSupport::FakeSupport(bool tls) : impl_(std::make_unique<Impl>()) {
  std::tie(private_hex_, public_hex_) = zel::diagcrypto::new_keypair();
  Impl* impl = impl_.get();
  impl->tls = tls;
  if (tls) {
    std::string cert, key;
    write_self_signed(impl->files.path(), cert, key);
    impl->owned = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
  } else {
    impl->owned = std::make_unique<httplib::Server>();
  }
  httplib::Server& server = *impl->owned;
  server.Post("/api/v1/diag", [impl](const httplib::Request& req, httplib::Response& res) {
    // The last argument turns parse exceptions off: a body that is not JSON gives a discarded
    // value, which becomes null below.
    Request seen{req.path, req.get_header_value("Content-Type"), req.get_header_value("User-Agent"),
                 nlohmann::ordered_json::parse(req.body, nullptr, false)};
    if (seen.body.is_discarded()) seen.body = nullptr;
    Reply reply;
    {
      // The reply is copied, so a set_reply() from now on affects later requests only. The lock
      // must end before the switch, since Held locks the same mutex again and it is not recursive.
      std::lock_guard hold(impl->mutex);
      impl->requests.push_back(seen);
      reply = impl->reply;
    }
    switch (reply) {
      case Reply::Stored: res.set_content(R"({"stored": true})", "application/json"); break;
      case Reply::Duplicate: res.set_content(R"({"stored": false, "duplicate": true})", "application/json"); break;
      case Reply::StoredZero: res.set_content(R"({"stored": 0})", "application/json"); break;
      case Reply::EmptyBody: res.status = 200; break;
      case Reply::NotJson: res.set_content("stored", "text/plain"); break;
      case Reply::NotObject: res.set_content(R"([{"stored": true}])", "application/json"); break;
      case Reply::ServerError:
        res.status = 500;
        res.set_content(R"({"stored": true})", "application/json");
        break;
      case Reply::Redirect: res.set_redirect("/api/v1/elsewhere", 302); break;
      case Reply::Held: {
        // Answered at last well within the uploader's own time limit, so a
        // test whose client waits for the reply sees it answered, not hung.
        std::unique_lock hold(impl->mutex);
        ++impl->held;
        // Waiting gives up the mutex, so requests(), held() and let_go() still work meanwhile.
        // With released already set it returns at once.
        impl->let_go.wait_for(hold, std::chrono::seconds(20), [impl] { return impl->released; });
        --impl->held;
        res.set_content(R"({"stored": true})", "application/json");
        break;
      }
    }
  });
  const auto reset = [impl](const httplib::Request& req, httplib::Response& res) {
    Request seen{req.path, req.get_header_value("Content-Type"), req.get_header_value("User-Agent"),
                 nlohmann::ordered_json::parse(req.body, nullptr, false)};
    if (seen.body.is_discarded()) seen.body = nullptr;
    Answerer answer;
    {
      std::lock_guard hold(impl->mutex);
      impl->requests.push_back(seen);
      answer = impl->pwreset;
    }
    // Called without the lock, so the answerer may itself use requests() or set_pwreset().
    const Answer a = answer ? answer(seen) : Answer{404, "not found"};
    res.status = a.status;
    res.set_content(a.body, "application/json");
  };
  server.Post("/api/v1/pwreset", reset);
  server.Post("/api/v1/pwreset/email", reset);
  // Where the Redirect reply points; requests arriving here are answered but not recorded.
  server.Post("/api/v1/elsewhere", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"stored": true})", "application/json");
  });
  // The system picks a free port, known before the thread starts, so base_url() is right as soon
  // as the constructor returns.
  impl->port = server.bind_to_any_port("127.0.0.1");
  // Listening blocks, hence a thread of its own. The wait below makes sure the server runs before
  // a test connects or the destructor stops it.
  impl->thread = std::thread([impl] { impl->owned->listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeSupport::~FakeSupport() {
  let_go();
  impl_->owned->stop();
  impl_->thread.join();
}

QString FakeSupport::base_url() const {
  return QStringLiteral("%1://127.0.0.1:%2").arg(impl_->tls ? "https" : "http").arg(impl_->port);
}

void FakeSupport::set_reply(Reply reply) {
  std::lock_guard hold(impl_->mutex);
  impl_->reply = reply;
}

void FakeSupport::set_pwreset(Answerer answer) {
  std::lock_guard hold(impl_->mutex);
  impl_->pwreset = std::move(answer);
}

std::vector<FakeSupport::Request> FakeSupport::requests() const {
  std::lock_guard hold(impl_->mutex);
  return impl_->requests;
}

int FakeSupport::held() const {
  std::lock_guard hold(impl_->mutex);
  return impl_->held;
}

void FakeSupport::let_go() {
  {
    // Set under the mutex, so a handler that has just found it false cannot miss the notification
    // before it sleeps.
    std::lock_guard hold(impl_->mutex);
    impl_->released = true;
  }
  impl_->let_go.notify_all();
}

// A file that cannot be opened gives an empty list, while a line that is not valid JSON once
// decrypted throws. Splitting at LF leaves the CR on each line and an empty piece after the last
// one, which is skipped.
std::vector<nlohmann::ordered_json> open_sealed_file(const std::string& path, const QString& private_hex) {
  QFile file(QString::fromStdString(path));
  std::vector<nlohmann::ordered_json> out;
  if (!file.open(QIODevice::ReadOnly)) return out;
  const QByteArray data = file.readAll();
  for (const QByteArray& line : data.split('\n')) {
    if (line.isEmpty()) continue;
    if (!line.endsWith('\r')) throw std::runtime_error("line without CR LF");
    out.push_back(nlohmann::ordered_json::parse(
        zel::diagcrypto::decrypt(private_hex, QString::fromLatin1(line.chopped(1))).toStdString()));
  }
  return out;
}

// Works on the copy from requests(), so nothing is locked while decrypting. Bodies that are not
// objects, or have no "records", add nothing.
std::vector<nlohmann::ordered_json> FakeSupport::opened_records() const {
  std::vector<nlohmann::ordered_json> out;
  for (const auto& request : requests()) {
    if (!request.body.is_object()) continue;
    for (const auto& blob : request.body.value("records", nlohmann::ordered_json::array()))
      out.push_back(nlohmann::ordered_json::parse(
          zel::diagcrypto::decrypt(private_hex_, QString::fromStdString(blob.get<std::string>())).toStdString()));
  }
  return out;
}

}  // namespace test_support
