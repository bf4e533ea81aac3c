#pragma once
// The process-wide diagnostics logger: sealed records in "current.log",
// rotation into upload batches, the state file, upload, crash capture.
// Logging never blocks and never fails the caller.

#include <QString>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "app/diag/record_queue.h"

namespace app::diag {

using Fields = nlohmann::ordered_json;  // a JSON object: named fields in the caller's order

// What the host hands over to identify this installation to the support server.
struct Identity {
  QString machine;  // installation identifier
  QString account;  // account identifier
  QString key;      // the installation's credential for the support server
};
using Auth = std::function<Identity()>;

// The calls the window makes on "the logger": the working Diag or the
// do-nothing Null that stands in when diagnostics cannot start.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual QString level() const = 0;
  virtual void set_level(const QString& level) = 0;
  virtual void event(const QString& kind, Fields fields = Fields::object()) = 0;
  virtual void detail(const QString& kind, Fields fields = Fields::object()) = 0;
  virtual void error(const QString& where, std::exception_ptr exc = nullptr, Fields fields = Fields::object()) = 0;
  virtual void flush(double timeout = 5.0) = 0;
  virtual void start_session(Fields fields = Fields::object()) = 0;
  virtual void end_session(Fields fields = Fields::object()) = 0;
  virtual void rotate() = 0;
  virtual nlohmann::ordered_json counts() = 0;
  virtual int upload_pending(double now = 0) = 0;
  // Sends every waiting batch now, whatever its next-try time; a batch that
  // fails again backs off from the real present.
  virtual int upload_now() = 0;
  // Whether this installation sends logs to support at all (a support server
  // and the installation's credential are configured).
  virtual bool sends() const = 0;
  virtual void close() = 0;
};

// Accepts every call and does nothing; its level reads "off".
class Null final : public Logger {
 public:
  QString level() const override { return QStringLiteral("off"); }
  void set_level(const QString&) override {}
  void event(const QString&, Fields) override {}
  void detail(const QString&, Fields) override {}
  void error(const QString&, std::exception_ptr, Fields) override {}
  void flush(double) override {}
  void start_session(Fields) override {}
  void end_session(Fields) override {}
  void rotate() override {}
  nlohmann::ordered_json counts() override { return nlohmann::ordered_json::object(); }
  int upload_pending(double) override { return 0; }
  int upload_now() override { return 0; }
  bool sends() const override { return false; }
  void close() override {}
};

struct Options {
  std::filesystem::path folder;
  QString public_key_hex;
  QString version;
  QString level = QStringLiteral("standard");
  std::optional<QString> server;
  Auth auth;
  size_t max_queue = 2000;
  qint64 rotate_bytes = 200000;
  qint64 max_outbox_bytes = 20000000;
  int retention_days = 30;
  int upload_every = 300;
};

// Seconds since the epoch, with fraction.
double now_s();

// The working logger. Always held by a shared pointer: its background threads
// hold one too, so it outlives every thread that can still touch it.
class Diag final : public Logger, public std::enable_shared_from_this<Diag> {
 public:
  // Builds the logger, starts the writer, recovers a previous run's fault file
  // and points the native fault handler at "fault.txt". Throws when the folder
  // cannot be made or the state file is not an object of objects.
  static std::shared_ptr<Diag> create(const Options& options);
  ~Diag() override;

  QString level() const override;
  void set_level(const QString& level) override;
  void event(const QString& kind, Fields fields = Fields::object()) override;
  void detail(const QString& kind, Fields fields = Fields::object()) override;
  void error(const QString& where, std::exception_ptr exc = nullptr, Fields fields = Fields::object()) override;
  void flush(double timeout = 5.0) override;
  void start_session(Fields fields = Fields::object()) override;
  void end_session(Fields fields = Fields::object()) override;
  // Closes "current.log" as an upload batch; failures reach the caller.
  void rotate() override;
  nlohmann::ordered_json counts() override;
  // One upload pass: sends due batches, returns how many the server confirmed.
  int upload_pending(double now = 0) override;
  int upload_now() override;
  bool sends() const override { return server_ && !server_->isEmpty() && auth_; }
  void close() override;

  void install_crash_hooks();
  void start_uploader();
  // The crash hooks' bodies: an error nobody caught, on the main thread or another.
  void hook(std::exception_ptr exc);
  void thook(const std::optional<QString>& thread_name, std::exception_ptr exc);

  // Seals and appends one record (the writer thread's step; also used for
  // the recovered fault report).
  void append(const Fields& record);

  const std::filesystem::path& dir() const { return dir_; }
  const std::filesystem::path& outbox() const { return outbox_; }
  const QString& session() const { return session_; }
  qint64 dropped() const { return dropped_.load(); }
  bool has_uploader() const { return uploader_started_; }
  bool fault_file_open() const { return fault_fd_ >= 0; }
  std::recursive_mutex& lock() { return lock_; }
  // A copy of the state map, taken under the lock.
  nlohmann::ordered_json state();
  // Replaces the state map (tests shape ages and states with it).
  void set_state(nlohmann::ordered_json state);
  size_t queued() const { return q_.size(); }

 private:
  explicit Diag(const Options& options);
  void start_writer();
  void recover_fault_file();
  void open_fault_file();
  void write_loop();
  void upload_loop();
  void meta(const Fields& record);
  void enforce_limits();
  nlohmann::ordered_json load_state();
  void save_state();
  // One upload pass at `now`: the due batches, or every waiting one with `any_time`.
  int upload(double now, bool any_time);
  bool send_batch(const QString& bid, const nlohmann::ordered_json& meta);
  bool wait_stop(double seconds);

  const std::filesystem::path dir_;
  const std::filesystem::path outbox_;
  const QString pub_;
  const QString version_;
  mutable std::mutex level_mutex_;
  QString level_;
  const std::optional<QString> server_;
  const Auth auth_;
  const qint64 rotate_bytes_;
  const qint64 max_outbox_;
  const int retention_;
  const int upload_every_;
  RecordQueue q_;
  std::atomic<qint64> dropped_{0};
  std::recursive_mutex lock_;
  const QString session_;
  const std::filesystem::path state_file_;
  nlohmann::ordered_json state_;
  std::mutex stop_mutex_;
  std::condition_variable stop_cv_;
  bool stop_ = false;
  bool writer_running_ = false;
  bool uploader_started_ = false;
  int fault_fd_ = -1;
};

// Key fragments whose fields are never written.
inline constexpr const char* SECRET_KEYS[] = {"password", "passwd", "pwd", "secret", "token", "pin"};

// Keys whose text values carry an error's own words, which may quote a file's
// name or an account's number.
inline constexpr const char* MESSAGE_KEYS[] = {"message", "error"};

// Secret-looking fields removed: a key containing one of SECRET_KEYS (any case)
// has its value replaced by "[removed]", at every depth; the text of a key
// that is one of MESSAGE_KEYS (any case) goes through redact_text.
nlohmann::ordered_json redact(const nlohmann::ordered_json& value);

// `text` with every file name or path and every run of nine or more digits
// (an account or card number, spaces or hyphens between them allowed) replaced
// by "[removed]".
QString redact_text(const QString& text);

// True for the form of batch id that rotation makes (32 lowercase hex
// digits); only such ids read back from "state.json" become file names.
bool is_batch_id(const std::string& bid);

// The process-wide logger: the do-nothing logger until setup succeeds.
std::shared_ptr<Logger> get();

// Starts diagnostics with the built-in support key; on any failure the
// do-nothing logger becomes the process-wide logger. Returns it.
std::shared_ptr<Logger> setup(const std::filesystem::path& folder, const QString& version,
                              const QString& level = QStringLiteral("standard"),
                              const std::optional<QString>& server = std::nullopt, const Auth& auth = {});

// setup with a given support key (an empty key keeps the current logger).
std::shared_ptr<Logger> setup_with_key(const QString& public_key_hex, const std::filesystem::path& folder,
                                       const QString& version, const QString& level = QStringLiteral("standard"),
                                       const std::optional<QString>& server = std::nullopt, const Auth& auth = {});

}  // namespace app::diag
