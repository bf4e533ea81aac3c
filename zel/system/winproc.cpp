/*
 * Starts child processes, waits for them, and reports on the running process: its environment,
 * file paths and available memory. Both public start calls end in Launcher::run, which passes the
 * options through the registered steps, starts a QProcess, feeds it any input and waits until it
 * ends, is abandoned or runs out of time. mutex_ guards a launcher's steps, markers and last
 * options and is released before the child starts, so runs on several threads can overlap.
 * hide_console_windows affects just the starts that come after it.
 */
#include "zel/system/winproc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>

#include "zel/errors.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace zel::winproc {

namespace {

// Shared by run, set_env and env_value; a change made by calling qputenv directly is not held off
// by it.
std::mutex& env_mutex() {
  static std::mutex m;
  return m;
}

constexpr const char* HIDDEN = "_zel_hidden";
// How often a run that may be abandoned is looked in on, in milliseconds.
constexpr int ABANDON_LOOK_IN_MS = 100;

}  // namespace

CreationOptions& _hidden_kwargs(CreationOptions& kw) {
  const uint32_t flags = kw.creationflags.value_or(0);
  // Windows ignores CREATE_NO_WINDOW beside DETACHED_PROCESS, so a detached child keeps its flags.
  // Otherwise the bit is added to what is there: 0x4000 becomes 0x08004000.
  if (!(flags & DETACHED_PROCESS)) kw.creationflags = flags | CREATE_NO_WINDOW;
  if (!kw.startupinfo) {
    StartupInfo si;
    si.dwFlags |= STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    kw.startupinfo = si;
  }
  return kw;
}

void Launcher::wrap(Adjust adjust) {
  std::lock_guard<std::mutex> lock(mutex_);
  steps_.push_back(std::move(adjust));
}

// Markers are stored as std::string, so equal text matches even from different pointers.
bool Launcher::marked(const char* marker) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(markers_.begin(), markers_.end(), marker) != markers_.end();
}

// Searches the list itself: calling marked here would lock the non-recursive mutex_ twice.
void Launcher::mark(const char* marker) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(markers_.begin(), markers_.end(), marker) == markers_.end()) markers_.push_back(marker);
}

std::optional<CreationOptions> Launcher::last_options() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

// Absent input and empty input differ: without input the child gets the null device, with empty
// bytes a pipe that is closed unwritten. The lambda may hold input by reference because run has
// finished with it on return.
RunResult Launcher::start_and_wait(const QString& program, const QStringList& args, CreationOptions options,
                                   int timeout_ms, bool merge_error, const std::atomic<bool>* abandoned,
                                   const std::optional<QByteArray>& input) {
  if (!input) return run(program, args, std::move(options), timeout_ms, merge_error, abandoned, nullptr);
  const std::function<std::optional<QByteArray>()> given = [&input] { return input; };
  return run(program, args, std::move(options), timeout_ms, merge_error, abandoned, &given);
}

RunResult Launcher::start_and_feed(const QString& program, const QStringList& args, CreationOptions options,
                                   int timeout_ms, const std::atomic<bool>* abandoned,
                                   const std::function<std::optional<QByteArray>()>& input) {
  return run(program, args, std::move(options), timeout_ms, false, abandoned, &input);
}

RunResult Launcher::run(const QString& program, const QStringList& args, CreationOptions options, int timeout_ms,
                        bool merge_error, const std::atomic<bool>* abandoned,
                        const std::function<std::optional<QByteArray>()>* input) {
  {
    // The steps run with mutex_ held, so an adjustment must not call back into the same launcher,
    // or it would deadlock.
    std::lock_guard<std::mutex> lock(mutex_);
    // The newest wrapper runs first, then the ones it wrapped.
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)(options);
    // Recorded before the start, so the options are kept even when the child cannot be started.
    last_ = options;
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(args);
  // A child that reads its input sees the end at once instead of waiting on a pipe nobody writes
  // to.
  if (!input) process.setStandardInputFile(QProcess::nullDevice());
  if (merge_error) process.setProcessChannelMode(QProcess::MergedChannels);
  const uint32_t flags = options.creationflags.value_or(0);
#ifdef Q_OS_WIN
  const std::optional<StartupInfo> si = options.startupinfo;
  process.setCreateProcessArgumentsModifier([flags, si](QProcess::CreateProcessArguments* a) {
    // Added to the flags Qt has already chosen, which must stay in force.
    a->flags |= flags;
    if (si) {
      a->startupInfo->dwFlags |= si->dwFlags;
      a->startupInfo->wShowWindow = si->wShowWindow;
    }
  });
#else
  // Of the creation flags, this is the one acted on here. The modifier runs in the child before
  // the program is loaded, so the parent keeps its own priority.
  if (flags & BELOW_NORMAL_PRIORITY_CLASS)
    process.setChildProcessModifier([] {
      if (nice(BELOW_NORMAL_NICE) == -1) {
        // Running at normal priority is still a correct run.
      }
    });
#endif
  {
    // The child gets a snapshot of the environment taken under the lock that
    // set_env holds, so a change on another thread cannot tear it.
    std::lock_guard<std::mutex> lock(env_mutex());
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
  }
  process.start();
  if (!process.waitForStarted(-1))
    throw OSError(QStringLiteral("cannot start %1: %2").arg(program, process.errorString()));
  if (input) {
    // This call may block, and abandoned is not looked at meanwhile; the callback ends the run
    // itself by returning none.
    const std::optional<QByteArray> bytes = (*input)();
    if (!bytes) {
      process.kill();
      // Waits for the killed child to be gone before the caller sees the exception.
      process.waitForFinished(-1);
      throw Abandoned(QStringLiteral("%1 was stopped: its input is no longer needed").arg(program));
    }
    // Written while the run is waited for; the end tells the child there is no more.
    process.write(*bytes);
    process.closeWriteChannel();
  }
  // A run that may be abandoned is looked in on every tenth of a second.
  const int look_in = abandoned ? ABANDON_LOOK_IN_MS : timeout_ms;
  // The clock starts after the child has started and its input was obtained, so neither counts
  // towards timeout_ms.
  QElapsedTimer waited;
  waited.start();
  const auto next_wait = [&] {
    // With a limit of 250 ms and an abandon flag the waits are about 100, 100 and 50 ms. Without a
    // limit look_in is used as it is: 100 with a flag, -1 (wait for good) without. The clamp needs
    // look_in >= 0, which a non-negative timeout_ms ensures.
    return timeout_ms < 0 ? look_in : int(std::clamp<qint64>(timeout_ms - waited.elapsed(), 0, look_in));
  };
  while (!process.waitForFinished(next_wait())) {
    // Read once, so that the decision to stop and the exception chosen below agree; abandonment
    // wins over the time limit.
    const bool given_up = abandoned && *abandoned;
    if (!given_up && (timeout_ms < 0 || waited.elapsed() < timeout_ms)) continue;
    process.kill();
    process.waitForFinished(-1);
    if (given_up) throw Abandoned(QStringLiteral("%1 was stopped: its result is no longer needed").arg(program));
    throw TimedOut(
        QStringLiteral("%1 did not finish within %2 seconds and was stopped").arg(program).arg(timeout_ms / 1000));
  }
  RunResult result;
  result.output = process.readAllStandardOutput();
  // When merged, standard error is already in output and error stays empty.
  if (!merge_error) result.error = process.readAllStandardError();
  result.crashed = process.exitStatus() == QProcess::CrashExit;
  result.exit_code = result.crashed ? -1 : process.exitCode();
  return result;
}

Launcher& standard_launcher() {
  static Launcher launcher;
  return launcher;
}

bool hide_console_windows(Launcher* popen_cls) {
  Launcher& launcher = popen_cls ? *popen_cls : standard_launcher();
  // The mark keeps a repeated call from adding the same step again.
  if (launcher.marked(HIDDEN)) return true;
  launcher.wrap([](CreationOptions& kw) { _hidden_kwargs(kw); });
  launcher.mark(HIDDEN);
  return true;
}

void set_env(const char* name, const QByteArray& value) {
  std::lock_guard<std::mutex> lock(env_mutex());
  qputenv(name, value);
}

// A variable that is set but empty gives an empty value, not none. Both calls share one lock, so
// set_env cannot change the variable between them.
std::optional<QByteArray> env_value(const char* name) {
  std::lock_guard<std::mutex> lock(env_mutex());
  if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
  return qgetenv(name);
}

QString executable_path() {
#ifdef Q_OS_WIN
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buf, DWORD(std::size(buf)));
  if (n == 0) return {};
  // canonicalFilePath gives an empty string when the file does not exist.
  return QFileInfo(QString::fromWCharArray(buf, int(n))).canonicalFilePath();
#else
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}

// Asks which loaded module contains this very function: the shared library if the code was built
// into one, else the executable.
QString core_module_path() {
#ifdef Q_OS_WIN
  HMODULE module = nullptr;
  // UNCHANGED_REFCOUNT means the handle is borrowed and must not be freed.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&core_module_path), &module))
    return {};
  wchar_t buf[32768];
  const DWORD n = GetModuleFileNameW(module, buf, DWORD(std::size(buf)));
  if (n == 0) return {};
  return QFileInfo(QString::fromWCharArray(buf, int(n))).canonicalFilePath();
#else
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&core_module_path), &info) || !info.dli_fname) return {};
  return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
#endif
}

std::optional<double> available_memory_bytes() {
#ifdef Q_OS_WIN
  MEMORYSTATUSEX status;
  // Windows requires the size to be filled in before the call, which fails otherwise.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return std::nullopt;
  return double(status.ullAvailPhys);
#else
  QFile meminfo(QStringLiteral("/proc/meminfo"));
  if (!meminfo.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray& line : meminfo.readAll().split('\n')) {
    if (!line.startsWith("MemAvailable:")) continue;
    // "MemAvailable:   2048 kB" is squeezed to single spaces, so parts[1] is 2048 and the result
    // 2097152 bytes. A line without a readable number is passed over.
    const QList<QByteArray> parts = line.simplified().split(' ');
    bool ok = false;
    const double kb = parts.size() >= 2 ? parts[1].toDouble(&ok) : 0;
    if (ok) return kb * 1024.0;
  }
  return std::nullopt;
#endif
}

}  // namespace zel::winproc
