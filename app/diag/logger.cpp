// Building, starting and closing the logger; the process-wide logger;
// recovery of the fault report a previous run left behind.
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QUuid>
#include <chrono>

#include "app/diag/diag.h"
#include "app/diag/fault_handler.h"
#include "app/diag/pubkey.h"
#include "zel/system/file_io.h"

namespace app::diag {
namespace {

// Guards the pointer that global_logger returns by reference: hold it for as long as that
// reference is used.
std::mutex& global_mutex() {
  static std::mutex m;
  return m;
}

// The process-wide logger; the do-nothing logger until setup replaces it.
std::shared_ptr<Logger>& global_logger() {
  static std::shared_ptr<Logger> logger = std::make_shared<Null>();
  return logger;
}

// Id128 gives 32 hex digits without braces or dashes; the session id keeps the first 12.
QString random_hex() { return QUuid::createUuid().toString(QUuid::Id128); }

constexpr qsizetype FAULT_TRACE_CHARS = 8000;
// How long closing waits for the writer to finish the record in its hands.
constexpr std::chrono::seconds WRITER_GONE_WITHIN(3);

}  // namespace

// Wall-clock time, because the values are stored in state.json and compared again in later runs.
double now_s() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Prepares the folder and state but starts no thread: shared_from_this works only once a
// shared_ptr owns the object, so create does the rest. Throws when the folder or the state cannot
// be used.
Diag::Diag(const Options& o)
    : dir_(o.folder),
      outbox_(o.folder / "outbox"),
      pub_(o.public_key_hex),
      version_(o.version),
      level_(o.level),
      server_(o.server),
      auth_(o.auth),
      rotate_bytes_(o.rotate_bytes),
      max_outbox_(o.max_outbox_bytes),
      retention_(o.retention_days),
      upload_every_(o.upload_every),
      q_(o.max_queue),
      session_(random_hex().left(12)),
      state_file_(o.folder / "state.json") {
  if (!zel::file_io::make_private_path(QString::fromStdString(outbox_.string())))
    throw std::runtime_error("the diagnostics folder cannot be made");
  state_ = load_state();
  // load_state already turns a missing or broken file into an empty object, so this catches valid
  // JSON of another type, such as a list.
  if (!state_.is_object()) throw std::runtime_error("diagnostics state is not a JSON object");
  for (auto& [bid, entry] : state_.items()) {
    if (!entry.is_object()) throw std::runtime_error("diagnostics state entry is not a JSON object");
    // An upload the previous run did not finish is offered again.
    auto it = entry.find("state");
    if (it != entry.end() && *it == "uploading") *it = "pending";
  }
}

// The order matters: the old report must be read and emptied before the fault handler is pointed
// at the same fault.txt.
std::shared_ptr<Diag> Diag::create(const Options& options) {
  std::shared_ptr<Diag> diag(new Diag(options));
  diag->start_writer();
  diag->recover_fault_file();
  diag->open_fault_file();
  return diag;
}

// The writer thread holds a reference, so this runs only after write_loop has returned. After
// close the descriptor is -1 and is not closed twice.
Diag::~Diag() {
  if (fault_fd_ >= 0) ::close(fault_fd_);
}

void Diag::start_writer() {
  {
    std::lock_guard hold(stop_mutex_);
    // Set before the thread exists, so a close that follows at once still waits for the writer.
    writer_running_ = true;
  }
  std::thread([self = shared_from_this()] { self->write_loop(); }).detach();
}

void Diag::recover_fault_file() {
  try {
    QFile file(QString::fromStdString((dir_ / "fault.txt").string()));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return;
    const QString text = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    if (text.isEmpty()) return;
    Fields record = {{"t", now_s()},
                     {"s", session_.toStdString()},
                     {"v", version_.toStdString()},
                     {"k", "native_crash"},
                     {"trace", text.right(FAULT_TRACE_CHARS).toStdString()}};
    // Calls append directly instead of queueing, so the file is emptied only after the record has
    // been written; if append throws, the report stays.
    append(record);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.close();
  } catch (...) {
    // A report that cannot be recovered now is tried again at the next start.
  }
}

void Diag::open_fault_file() {
  const std::string path = (dir_ / "fault.txt").string();
  fault_fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  // Without a fault file the logger still works; native crashes are just not captured.
  if (fault_fd_ < 0) return;
  if (!enable_fault_handler(fault_fd_)) {
    ::close(fault_fd_);
    fault_fd_ = -1;
  }
}

// The level has its own mutex, so reading it does not wait for lock_, which append holds while
// writing to disk.
QString Diag::level() const {
  std::lock_guard hold(level_mutex_);
  return level_;
}

void Diag::set_level(const QString& level) {
  std::lock_guard hold(level_mutex_);
  level_ = level;
}

// Returns a copy that the caller can read without the lock; changes to it reach state_ only
// through set_state.
nlohmann::ordered_json Diag::state() {
  std::lock_guard hold(lock_);
  return state_;
}

// Changes memory only; save_state is what writes the file.
void Diag::set_state(nlohmann::ordered_json state) {
  std::lock_guard hold(lock_);
  state_ = std::move(state);
}

// True as soon as stop_ is set, even if that was before the call; false when the time runs out.
bool Diag::wait_stop(double seconds) {
  std::unique_lock hold(stop_mutex_);
  return stop_cv_.wait_for(hold, std::chrono::duration<double>(seconds), [this] { return stop_; });
}

void Diag::close() {
  try {
    flush(3.0);
    {
      std::lock_guard hold(stop_mutex_);
      // Set under the mutex, so a thread between testing stop_ and going to sleep cannot miss the
      // notification.
      stop_ = true;
    }
    stop_cv_.notify_all();
    // Comes after the flush because a closed queue hands out no more records; it also wakes a
    // writer waiting in take.
    q_.close();
    {
      // Nothing is written once closed: the writer has gone when this returns.
      std::unique_lock hold(stop_mutex_);
      stop_cv_.wait_for(hold, WRITER_GONE_WITHIN, [this] { return !writer_running_; });
    }
    // The handler goes first: once closed, the descriptor number could be given to another file,
    // and a crash would write there.
    disable_fault_handler();
    if (fault_fd_ >= 0) {
      ::close(fault_fd_);
      fault_fd_ = -1;
    }
  } catch (...) {
  }
}

// The returned shared_ptr keeps its logger alive even if setup replaces the global one.
std::shared_ptr<Logger> get() {
  std::lock_guard hold(global_mutex());
  return global_logger();
}

std::shared_ptr<Logger> setup_with_key(const QString& public_key_hex, const std::filesystem::path& folder,
                                       const QString& version, const QString& level,
                                       const std::optional<QString>& server, const Auth& auth) {
  std::lock_guard hold(global_mutex());
  if (public_key_hex.isEmpty()) return global_logger();
  // Still null in the handler below when create threw; set when a later step failed and there is a
  // running writer to stop.
  std::shared_ptr<Diag> diag;
  try {
    Options options;
    options.folder = folder;
    options.public_key_hex = public_key_hex;
    options.version = version;
    options.level = level;
    options.server = server;
    options.auth = auth;
    diag = Diag::create(options);
    global_logger() = diag;
    diag->install_crash_hooks();
    diag->start_uploader();
  } catch (...) {
    // An abandoned logger must not keep writing or hold the fault handler.
    if (diag) diag->close();
    global_logger() = std::make_shared<Null>();
  }
  return global_logger();
}

std::shared_ptr<Logger> setup(const std::filesystem::path& folder, const QString& version, const QString& level,
                              const std::optional<QString>& server, const Auth& auth) {
  return setup_with_key(QString::fromLatin1(DIAG_PUBLIC_KEY_HEX), folder, version, level, server, auth);
}

}  // namespace app::diag
