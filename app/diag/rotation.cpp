// Rotation of "current.log" into upload batches, the outbox limits and the
// state file "state.json".
#include <QUuid>
#include <algorithm>
#include <fstream>
#include <vector>

#include "app/diag/diag.h"
#include "zel/errors.h"
#include "zel/pycompat/pyjson.h"
#include "zel/system/file_io.h"

namespace app::diag {
namespace {

using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

constexpr double DAY_S = 86400.0;

json empty_summary() { return {{"events", 0}, {"kinds", json::object()}, {"errors", json::array()}}; }

// Keys that start with an underscore, such as "_current", are not batches.
bool is_batch_key(const std::string& key) { return !key.empty() && key[0] != '_'; }

}  // namespace

// Batch ids come back from a file the user can edit: only the form we make
// ourselves may become a file name.
bool is_batch_id(const std::string& bid) {
  // The id is joined to the outbox path when files are removed, so a key such as "../x" must fail
  // here.
  return bid.size() == 32 &&
         std::all_of(bid.begin(), bid.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// append calls this with lock_ already held, so the same thread must be able to lock it again. The
// rename comes before any change to state_: if it throws, the summary stays with the open log.
void Diag::rotate() {
  std::lock_guard hold(lock_);
  const fs::path cur = dir_ / "current.log";
  std::error_code ec;
  if (!fs::exists(cur, ec) || fs::file_size(cur, ec) == 0 || ec) return;
  const std::string bid = QUuid::createUuid().toString(QUuid::Id128).toStdString();
  fs::rename(cur, outbox_ / (bid + ".batch"));
  json meta = empty_summary();
  // Moving the summary out makes the next append start a new one. A log without a summary gets the
  // empty one.
  if (auto it = state_.find("_current"); it != state_.end()) {
    meta = std::move(*it);
    state_.erase("_current");
  }
  state_[bid] = {{"state", "pending"}, {"tries", 0}, {"next", 0}, {"created", now_s()}, {"meta", std::move(meta)}};
  // Runs before saving, so the new batch and any removals reach the file in one write.
  enforce_limits();
  save_state();
}

void Diag::enforce_limits() {
  const double now = now_s();
  // The keys are copied first because the loop erases from state_, which would invalidate its
  // iterators.
  std::vector<std::string> keys;
  for (auto it = state_.begin(); it != state_.end(); ++it) keys.push_back(it.key());
  for (const std::string& bid : keys) {
    if (!is_batch_key(bid)) continue;
    const json& entry = state_[bid];
    // A missing or non-numeric time counts as now, giving age 0.
    const json created = entry.is_object() ? entry.value("created", json(now)) : json(now);
    const double age = now - (created.is_number() ? created.get<double>() : now);
    // With a retention of 30 days the limit is 2,592,000 seconds; an entry exactly that old stays.
    if (age <= retention_ * DAY_S) continue;
    const bool uploaded = entry.is_object() && entry.value("state", json()) == "uploaded";
    // A key not in our id form loses its entry, but no file is touched for it.
    if (!uploaded && is_batch_id(bid)) {
      std::error_code ignored;
      fs::remove(outbox_ / (bid + ".batch"), ignored);
    }
    state_.erase(bid);
  }

  struct Batch {
    fs::path path;
    fs::file_time_type mtime;
    uintmax_t size;
  };
  std::vector<Batch> files;
  for (const auto& item : fs::directory_iterator(outbox_)) {
    std::error_code ec;
    if (item.path().extension() != ".batch" || !item.is_regular_file(ec)) continue;
    const auto mtime = item.last_write_time(ec);
    const auto size = item.file_size(ec);
    if (!ec) files.push_back({item.path(), mtime, size});
  }
  // Equal times fall back to the name, so the order never depends on the listing.
  std::sort(files.begin(), files.end(), [](const Batch& a, const Batch& b) {
    return a.mtime != b.mtime ? a.mtime < b.mtime : a.path < b.path;
  });
  uintmax_t total = 0;
  for (const auto& f : files) total += f.size;
  // Removes the oldest first: sizes 40, 30 and 50 with a limit of 80 start at 120, and dropping
  // the 40 is enough. The state entry goes too, so none is left for a removed batch.
  for (size_t i = 0; i < files.size() && total > uintmax_t(max_outbox_); ++i) {
    total -= files[i].size;
    std::error_code ignored;
    fs::remove(files[i].path, ignored);
    state_.erase(files[i].path.stem().string());
  }
}

// Does not check the type of what it parsed; the constructor does.
json Diag::load_state() {
  try {
    std::ifstream in(state_file_, std::ios::binary);
    if (!in) return json::object();
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return json::parse(text);
  } catch (...) {
    return json::object();
  }
}

// Takes no lock itself; rotate calls it with lock_ held.
void Diag::save_state() {
  fs::path tmp = state_file_;
  tmp.replace_extension(".tmp");
  zel::file_io::write_atomic(QString::fromStdString(state_file_.string()),
                             QByteArray::fromStdString(zel::pyjson::dumps(state_)), zel::file_io::Access::Owner,
                             QString::fromStdString(tmp.string()));
}

// Counts batches by state: two pending and one uploaded give {"pending": 2, "uploaded": 1}.
// Entries without a text state are left out.
json Diag::counts() {
  std::lock_guard hold(lock_);
  json out = json::object();
  for (auto it = state_.begin(); it != state_.end(); ++it) {
    if (!is_batch_key(it.key()) || !it.value().is_object()) continue;
    const json state = it.value().value("state", json());
    if (!state.is_string()) continue;
    const std::string name = state.get<std::string>();
    out[name] = out.value(name, 0) + 1;
  }
  return out;
}

}  // namespace app::diag
