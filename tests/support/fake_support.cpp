#include "tests/support/fake_support.h"

#include <httplib.h>

#include <QFile>
#include <thread>

#include "zel/diagcrypto.h"

namespace test_support {

struct FakeSupport::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  Reply reply = Reply::Stored;
  std::vector<Request> requests;
};

FakeSupport::FakeSupport() : impl_(std::make_unique<Impl>()) {
  std::tie(private_hex_, public_hex_) = zel::diagcrypto::new_keypair();
  Impl* impl = impl_.get();
  impl->server.Post("/api/v1/diag", [impl](const httplib::Request& req, httplib::Response& res) {
    Request seen{req.path, req.get_header_value("Content-Type"), req.get_header_value("User-Agent"),
                 nlohmann::ordered_json::parse(req.body, nullptr, false)};
    if (seen.body.is_discarded()) seen.body = nullptr;
    Reply reply;
    {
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
    }
  });
  impl->server.Post("/api/v1/elsewhere", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"stored": true})", "application/json");
  });
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeSupport::~FakeSupport() {
  impl_->server.stop();
  impl_->thread.join();
}

QString FakeSupport::base_url() const { return QStringLiteral("http://127.0.0.1:%1").arg(impl_->port); }

void FakeSupport::set_reply(Reply reply) {
  std::lock_guard hold(impl_->mutex);
  impl_->reply = reply;
}

std::vector<FakeSupport::Request> FakeSupport::requests() const {
  std::lock_guard hold(impl_->mutex);
  return impl_->requests;
}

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
