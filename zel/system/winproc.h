#pragma once
// Child processes of the program: one launcher through which every child is
// started, so that none opens a console window, engine runs can be lowered
// in priority, and environment changes never race with process starts.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "zel/errors.h"

namespace zel::winproc {

constexpr uint32_t CREATE_NO_WINDOW = 0x08000000;
constexpr uint32_t DETACHED_PROCESS = 8;
constexpr uint32_t BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
constexpr uint32_t STARTF_USESHOWWINDOW = 1;
constexpr uint16_t SW_HIDE = 0;
// The nice value a below-normal-priority child gets where there are no
// priority classes.
constexpr int BELOW_NORMAL_NICE = 10;

struct StartupInfo {
  uint32_t dwFlags = 0;
  uint16_t wShowWindow = 0;
  bool operator==(const StartupInfo&) const = default;
};

// The creation options of one child process.
struct CreationOptions {
  std::optional<uint32_t> creationflags;
  std::optional<StartupInfo> startupinfo;
  bool operator==(const CreationOptions&) const = default;
};

// Adds CREATE_NO_WINDOW (unless DETACHED_PROCESS is asked for) and hidden
// start-up information when none was given; returns the same options.
CreationOptions& _hidden_kwargs(CreationOptions& kw);

struct RunResult {
  int exit_code = -1;  // -1 when it crashed
  bool crashed = false;  // ended by a signal (or, on Windows, an exception) rather than by exiting
  QByteArray output;  // standard output (with standard error when merged)
  QByteArray error;
};

// A run the launcher stopped, by its time limit or because it was abandoned;
// any other OSError from a start is a child that could not be started.
class TimedOut : public OSError {
 public:
  using OSError::OSError;
};
class Abandoned : public OSError {
 public:
  using OSError::OSError;
};

// The launcher: every child process starts through start_and_wait.
class Launcher {
 public:
  using Adjust = std::function<void(CreationOptions&)>;

  // Wraps the creation step: from now on every start passes its options
  // through adjust before the previous steps' adjustments.
  void wrap(Adjust adjust);
  bool marked(const char* marker) const;
  void mark(const char* marker);

  // Runs program to its end (or until timeout_ms, then kills it; -1 waits
  // without limit; or until abandoned is set, then kills it). Throws
  // zel::OSError when it cannot be started, TimedOut or Abandoned. `input`
  // is written to its standard input, which then ends (none: it reads nothing).
  RunResult start_and_wait(const QString& program, const QStringList& args, CreationOptions options, int timeout_ms,
                           bool merge_error = false, const std::atomic<bool>* abandoned = nullptr,
                           const std::optional<QByteArray>& input = std::nullopt);

  // As start_and_wait, with what is written to the child's standard input
  // asked of input once the child has started: input may wait until it is
  // ready while the child starts meanwhile. None from input: the run is no
  // longer needed, and the child is stopped (Abandoned).
  RunResult start_and_feed(const QString& program, const QStringList& args, CreationOptions options, int timeout_ms,
                           const std::atomic<bool>* abandoned,
                           const std::function<std::optional<QByteArray>()>& input);

  // The options the last start used after every adjustment (for tests).
  std::optional<CreationOptions> last_options() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Adjust> steps_;
  std::vector<std::string> markers_;
  std::optional<CreationOptions> last_;

  RunResult run(const QString& program, const QStringList& args, CreationOptions options, int timeout_ms,
                bool merge_error, const std::atomic<bool>* abandoned,
                const std::function<std::optional<QByteArray>()>* input);
};

// The program's standard launcher.
Launcher& standard_launcher();

// Changes the launcher's creation step once so that children start without
// console windows; returns true.
bool hide_console_windows(Launcher* popen_cls = nullptr);

// Environment of the program's own process, changed and read under the lock
// that process starts take while they copy the environment.
void set_env(const char* name, const QByteArray& value);
std::optional<QByteArray> env_value(const char* name);

// True on Windows, where programs are ".exe" files installed below "Program
// Files"; elsewhere programs come from the system's packages and the search path.
#ifdef Q_OS_WIN
inline constexpr bool ON_WINDOWS = true;
#else
inline constexpr bool ON_WINDOWS = false;
#endif

// Absolute path of the running program, links resolved; empty when unknown.
QString executable_path();
// Absolute path of the file holding the core library's code; empty when unknown.
QString core_module_path();
// Available physical memory in bytes; absent when the platform cannot tell.
std::optional<double> available_memory_bytes();

}  // namespace zel::winproc
