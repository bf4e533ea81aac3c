// Sending the outbox's batches to the support server, with back-off.
#include <pthread.h>

#include <QFile>
#include <algorithm>
#include <cmath>

#include "app/diag/diag.h"
#include "app/diag/http_post.h"
#include "zel/pycompat/pyjson.h"

namespace app::diag {
namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr double FIRST_PASS_DELAY_S = 5.0;
constexpr long REQUEST_TIMEOUT_S = 30;

// Seconds to wait after the given number of failed attempts.
double backoff(long long tries) { return std::min(3600.0, 30.0 * std::pow(2.0, double(std::min(tries, 7LL)))); }

bool truthy(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string() || v.is_array() || v.is_object()) return !v.empty();
  return false;
}

// POSTs body as JSON; the reply body when the status is 2xx, nullopt on any failure.
std::optional<std::string> post(const QString& address, const std::string& body, const QString& user_agent) {
  const auto reply = post_json(address, body, user_agent, REQUEST_TIMEOUT_S);
  if (!reply || reply->status < 200 || reply->status > 299) return std::nullopt;
  return reply->body;
}

// The batch's sealed records, in file order; nullopt when unreadable or not ASCII.
std::optional<json> read_records(const fs::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray data = file.readAll();
  if (file.error() != QFile::NoError) return std::nullopt;
  if (std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; }))
    return std::nullopt;
  json records = json::array();
  // simplified() turns runs of spaces and line breaks into single spaces, so blank lines between
  // records add nothing. An empty file splits into one empty part, which is skipped, giving an
  // empty array and not nullopt.
  for (const QByteArray& part : data.simplified().split(' '))
    if (!part.isEmpty()) records.push_back(part.toStdString());
  return records;
}

}  // namespace

// The detached thread holds a shared_ptr to the object, so a Diag must itself be owned by a
// shared_ptr, and it stays alive until upload_loop returns.
void Diag::start_uploader() {
  if (!server_ || server_->isEmpty() || uploader_started_) return;
  uploader_started_ = true;
  std::thread([self = shared_from_this()] { self->upload_loop(); }).detach();
}

void Diag::upload_loop() {
  pthread_setname_np(pthread_self(), "diag-upload");
  for (;;) {
    // This wait is inside the loop, so later passes are also preceded by it, on top of
    // upload_every_.
    if (wait_stop(FIRST_PASS_DELAY_S)) return;
    // An exception leaving the thread's function would end the process; a failed pass is dropped
    // and the next one tries again.
    try {
      upload_pending();
    } catch (...) {
    }
    if (wait_stop(upload_every_)) return;
  }
}

// upload calls this without holding lock_, as it reads a file and waits on the network. An
// exception at any step, from auth_ to parsing the reply, counts as a failed try.
bool Diag::send_batch(const QString& bid, const json& meta) {
  try {
    const Identity id = auth_();
    const auto records = read_records(outbox_ / (bid.toStdString() + ".batch"));
    if (!records) return false;
    const json body = {{"batch_id", bid.toStdString()},   {"machine", id.machine.toStdString()},
                       {"account", id.account.toStdString()}, {"key", id.key.toStdString()},
                       {"version", version_.toStdString()}, {"level", level().toStdString()},
                       {"meta", meta},                        {"records", *records}};
    QString address = *server_;
    while (address.endsWith(u'/')) address.chop(1);
    const auto reply = post(address + QStringLiteral("/api/v1/diag"), zel::pyjson::dumps(body),
                            QStringLiteral("Korvane/") + version_);
    if (!reply) return false;
    // A 2xx status alone is not enough: an empty reply is read as {} and fails, because neither
    // "stored" nor "duplicate" is set. A duplicate counts as delivered, which ends the retries for
    // that batch.
    const json parsed = json::parse(reply->empty() ? std::string("{}") : *reply);
    if (!parsed.is_object()) return false;
    return truthy(parsed.value("stored", json())) || truthy(parsed.value("duplicate", json()));
  } catch (...) {
    return false;
  }
}

int Diag::upload_pending(double now) { return upload(now == 0 ? now_s() : now, false); }

int Diag::upload_now() { return upload(now_s(), true); }

// Collects the due ids under lock_, then handles them one by one, releasing lock_ during the
// request. The ids are copied because state_ may change in between.
int Diag::upload(double now, bool any_time) {
  if (!server_ || server_->isEmpty() || !auth_) return 0;
  int done = 0;
  std::vector<std::string> due;
  {
    std::lock_guard hold(lock_);
    for (auto it = state_.begin(); it != state_.end(); ++it) {
      if (it.key().empty() || it.key()[0] == '_' || !it.value().is_object()) continue;
      const json st = it.value().value("state", json());
      const json next = it.value().value("next", json(0));
      // A missing or non-numeric "next" means due now.
      if ((st == "pending" || st == "failed") && (any_time || !next.is_number() || next.get<double>() <= now))
        due.push_back(it.key());
    }
  }
  for (const std::string& bid : due) {
    const fs::path path = outbox_ / (bid + ".batch");
    json meta;
    {
      std::lock_guard hold(lock_);
      auto it = state_.find(bid);
      std::error_code ec;
      // is_batch_id is tested before fs::exists, so a key of another shape does not reach the file
      // system. An entry without its file has nothing to send and is dropped.
      if (it == state_.end() || !it->is_object() || it->empty() || !is_batch_id(bid) || !fs::exists(path, ec)) {
        state_.erase(bid);
        continue;
      }
      (*it)["state"] = "uploading";
      meta = it->value("meta", json::object());
      save_state();
    }
    const bool ok = send_batch(QString::fromStdString(bid), meta);
    std::lock_guard hold(lock_);
    json discarded = json::object();
    // The entry may have gone while lock_ was free, so it is looked up again; writes for a
    // vanished one land in discarded and do not create it anew.
    auto it = state_.find(bid);
    json& entry = it != state_.end() && it->is_object() ? *it : discarded;
    if (ok) {
      entry["state"] = "uploaded";
      entry["uploaded"] = now_s();
      std::error_code ignored;
      fs::remove(path, ignored);
      ++done;
    } else {
      const json old = entry.value("tries", json(0));
      const long long tries = (old.is_number_integer() ? old.get<long long>() : 0) + 1;
      entry["tries"] = tries;
      entry["state"] = "failed";
      // Counted from the time given for the pass: with now = 1000 a first failure gives 1060 and a
      // second 1120. From the seventh on the wait stays at 3600 seconds, as 30 * 128 = 3840 is
      // capped.
      entry["next"] = now + backoff(tries);
    }
    save_state();
  }
  return done;
}

}  // namespace app::diag
