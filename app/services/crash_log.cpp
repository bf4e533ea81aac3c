/*
 * Keeps one append-only log handle for the process and feeds it from several sources: direct
 * calls, uncaught exceptions, filtered toolkit messages and the exit hook. open_crash_log prepares
 * the file completely before it publishes the handle and installs the handlers, so until then each
 * write is dropped. The text is built by the error helpers, which rethrow a held exception to
 * learn its type, and goes out through one locked write.
 */
#include "app/services/crash_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>
#include <mutex>
#include <typeinfo>

#include "app/diag/diag.h"
#include "app/diag/fault_handler.h"
#include "zel/errors.h"
#include "zel/system/version.h"

namespace app::services {

namespace {

// The log's one handle, open for the rest of the process once set up.
std::FILE* log_file = nullptr;
QString log_path;
std::mutex write_mutex;
std::terminate_handler previous_terminate = nullptr;

void write_raw(const QByteArray& bytes) {
  std::lock_guard hold(write_mutex);
  if (!log_file) return;
  std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), log_file);
  std::fflush(log_file);
}

// The demangler allocates its result with malloc, so it is freed here; when it fails, the raw name
// is used and freeing the null pointer does nothing.
QString demangle(const char* name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  const QString out = QString::fromLatin1(status == 0 && plain ? plain : name);
  std::free(plain);
  return out;
}

QString short_message(QString text) {
  text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
  if (text.size() > 200) text = text.left(200) + QStringLiteral("…");
  return text;
}

// Lists the stack of the moment it is called: for an error already caught, that is the path to the
// handler, not to the throw. Entry 0 is this function and is left out, so at most 47 calls are
// shown.
QString backtrace_text() {
  void* frames[48];
  const int n = ::backtrace(frames, 48);
  char** names = ::backtrace_symbols(frames, n);
  QString out;
  for (int i = 1; names && i < n; ++i) out += QStringLiteral("  at ") + QString::fromLocal8Bit(names[i]) + '\n';
  std::free(names);
  return out;
}

void on_terminate() {
  // There is no current exception when terminate was called for another reason; then nothing is
  // logged, but the earlier handler still runs. abort() follows because a terminate handler must
  // not return.
  if (std::exception_ptr current = std::current_exception())
    crash_log_write(QStringLiteral("UNHANDLED ERROR\n") + error_trace(current));
  if (previous_terminate) previous_terminate();
  std::abort();
}

const char* type_name(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return "QtDebugMsg";
    case QtInfoMsg: return "QtInfoMsg";
    case QtWarningMsg: return "QtWarningMsg";
    case QtCriticalMsg: return "QtCriticalMsg";
    case QtFatalMsg: return "QtFatalMsg";
  }
  return "QtMsg";
}

void qt_msg(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool logged = type == QtCriticalMsg || type == QtFatalMsg || message.contains(QLatin1String("deleted")) ||
                      message.contains(QLatin1String("Abort"));
  if (!logged) return;
  crash_log_write(QStringLiteral("QT %1: %2 (%3:%4)")
                      .arg(QLatin1String(type_name(type)), message,
                           context.file ? QString::fromUtf8(context.file) : QStringLiteral("?"))
                      .arg(context.line));
}

// Runs on exit() or a return from main but not on abort(), so its absence from a session's lines
// tells of an abnormal end.
void on_exit() { crash_log_write(QStringLiteral("closed normally")); }

}  // namespace

void open_crash_log(const QString& data_folder) {
  // A second call must stop here: installing the handlers again would make on_terminate its own
  // previous handler, and it would call itself without end.
  if (log_file) return;
  const QString path = QDir(data_folder).filePath(QStringLiteral("crash.log"));
  // For the user alone, like every file of the data folder.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "ab");
  if (!file) {
    if (fd >= 0) ::close(fd);
    return;
  }
  const QByteArray start = QStringLiteral("\n--- Korvane %1 started %2\n")
                               .arg(QString::fromUtf8(zel::version::VERSION),
                                    QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")))
                               .toUtf8();
  if (std::fwrite(start.constData(), 1, static_cast<size_t>(start.size()), file) != static_cast<size_t>(start.size()) ||
      std::fflush(file) != 0 || !diag::enable_fault_handler(fileno(file))) {
    std::fclose(file);
    return;
  }
  {
    std::lock_guard hold(write_mutex);
    log_file = file;
    log_path = path;
  }
  previous_terminate = std::set_terminate(on_terminate);
  qInstallMessageHandler(qt_msg);
  std::atexit(on_exit);
}

void crash_log_write(const QString& text) {
  // Called from the terminate, message and exit handlers, where an escaping exception would do
  // more harm than a lost line.
  try {
    write_raw((QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + ' ' + text + '\n').toUtf8());
  } catch (...) {
  }
}

QString error_type(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const zel::Error& e) {
    return e.kind();
  } catch (const std::exception& e) {
    return demangle(typeid(e).name());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

QString error_message(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const zel::Error& e) {
    return e.message();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return {};
  }
}

QString error_summary(std::exception_ptr error) {
  return error_type(error) + QStringLiteral(": ") + short_message(error_message(error));
}

QString error_trace(std::exception_ptr error) { return error_summary(error) + '\n' + backtrace_text(); }

void log_unhandled(const QString& where, std::exception_ptr error) {
  crash_log_write(QStringLiteral("UNHANDLED ERROR (%1)\n").arg(where) + error_trace(error));
  // The log entry is written first, so an error raised by diagnostics costs only the diagnostics
  // record.
  try {
    diag::get()->error(where, error);
  } catch (...) {
  }
}

QString crash_log_path() {
  std::lock_guard hold(write_mutex);
  return log_path;
}

}  // namespace app::services
