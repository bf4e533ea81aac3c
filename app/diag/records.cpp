// Recording: the logging calls, redaction, the writer thread, the sealed
// append to "current.log" and the running summary of the open log.
#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/diag/diag.h"
#include "app/diag/usage.h"
#include "zel/errors.h"
#include "zel/pycompat/pyjson.h"
#include "zel/system/diagcrypto.h"
#include "zel/system/file_io.h"

namespace app::diag {
namespace {

using json = nlohmann::ordered_json;

constexpr qsizetype MESSAGE_CHARS = 500;
constexpr qsizetype TRACE_CHARS = 4000;
constexpr size_t MAX_ERRORS = 20;
constexpr double WRITER_POLL_S = 0.5;
constexpr const char* USAGE_FIGURES[] = {"session_s", "active_s", "pdfs", "pages", "ok",
                                         "failed",    "rows",     "posted", "ocr_s"};

bool secret_key(const std::string& key) {
  const std::string lower = QString::fromStdString(key).toLower().toStdString();
  for (const char* fragment : SECRET_KEYS)
    if (lower.find(fragment) != std::string::npos) return true;
  return false;
}

bool message_key(const std::string& key) {
  const std::string lower = QString::fromStdString(key).toLower().toStdString();
  return std::any_of(std::begin(MESSAGE_KEYS), std::end(MESSAGE_KEYS), [&](const char* name) { return lower == name; });
}

json redacted_message(const json& value) {
  if (!value.is_string()) return redact(value);
  return redact_text(QString::fromStdString(value.get<std::string>())).toStdString();
}

// Sets key to value, keeping the key's place when it is already there.
void put(json& record, const char* key, json value) { record[key] = std::move(value); }

std::string type_name(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // The short name, as users of the error reports know it.
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

struct ErrorReport {
  QString type, message;
};

ErrorReport describe(std::exception_ptr exc) {
  try {
    std::rethrow_exception(exc);
  } catch (const zel::Error& e) {
    return {e.kind(), e.message()};
  } catch (const std::exception& e) {
    return {QString::fromStdString(type_name(typeid(e))), QString::fromUtf8(e.what())};
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return {type ? QString::fromStdString(type_name(*type)) : QStringLiteral("unknown"), QString()};
  }
}

// C++ keeps no trail of where an error was thrown: the report carries the
// stack of the place that records it, then the type and text.
QString call_trail() {
  void* frames[64];
  const int n = backtrace(frames, 64);
  char** symbols = backtrace_symbols(frames, n);
  QString trail = QStringLiteral("Stack (most recent call first):\n");
  for (int i = 0; i < n && symbols; ++i) trail += QStringLiteral("  ") + QString::fromLocal8Bit(symbols[i]) + u'\n';
  std::free(symbols);
  return trail;
}

// Values that have no JSON form (bytes) are written as their display text.
json displayable(const json& value) {
  if (value.is_binary()) {
    std::string shown = "b'";
    for (auto byte : value.get_binary()) shown += char(byte);
    return shown + "'";
  }
  if (!value.is_structured()) return value;
  json out = value;
  for (auto& element : out) element = displayable(element);
  return out;
}

}  // namespace

QString redact_text(const QString& text) {
  static const QRegularExpression::PatternOptions options =
      QRegularExpression::UseUnicodePropertiesOption | QRegularExpression::CaseInsensitiveOption;
  // In the order they are taken out: a quoted name whole, spaces and all; a
  // path, whose folders may hold spaces; a name by its kind of file; a number.
  static const QRegularExpression patterns[] = {
      QRegularExpression(QStringLiteral(R"re(["'][^"'\n]*(?:[\\/]|\.[a-z][a-z0-9]{0,4})["'])re"), options),
      QRegularExpression(QStringLiteral(R"re((?<![\w.:/\\])(?:[a-z]:|~)?[\\/](?:[^\\/\n"'<>|*?:]*[\\/])*[^\s\\/"'<>|*?:]*)re"),
                         options),
      QRegularExpression(
          QStringLiteral(R"re([^\s"'<>|*?:()\[\]]+\.(?:pdf|xlsx|xlsm|xls|csv|xml|json|yaml|yml|txt|log|png|jpe?g|tiff?|zip|html?|tmp|lock|batch)\b)re"),
          options),
      QRegularExpression(QStringLiteral(R"re(\d(?:[ -]?\d){8,})re"), options),
  };
  QString out = text;
  for (const QRegularExpression& pattern : patterns) out.replace(pattern, QStringLiteral("[removed]"));
  return out;
}

json redact(const json& value) {
  if (value.is_object()) {
    json out = json::object();
    for (auto it = value.begin(); it != value.end(); ++it)
      out[it.key()] = secret_key(it.key())    ? json("[removed]")
                      : message_key(it.key()) ? redacted_message(it.value())
                                              : redact(it.value());
    return out;
  }
  if (value.is_array()) {
    json out = json::array();
    for (const auto& element : value) out.push_back(redact(element));
    return out;
  }
  return value;
}

void Diag::event(const QString& kind, Fields fields) {
  try {
    json record = fields.is_object() ? std::move(fields) : json::object();
    put(record, "t", std::round(now_s() * 1000.0) / 1000.0);
    put(record, "s", session_.toStdString());
    put(record, "v", version_.toStdString());
    put(record, "k", kind.toStdString());
    if (!q_.offer(std::move(record))) ++dropped_;
  } catch (...) {
    // Logging never fails the caller; the record is lost.
  }
}

void Diag::detail(const QString& kind, Fields fields) {
  if (level() == QLatin1String("detailed")) event(kind, std::move(fields));
}

void Diag::error(const QString& where, std::exception_ptr exc, Fields fields) {
  try {
    json record = {{"where", where.toStdString()}, {"mem_mb", memory_mb()}};
    if (fields.is_object())
      for (auto it = fields.begin(); it != fields.end(); ++it) record[it.key()] = it.value();
    if (exc) {
      const ErrorReport report = describe(exc);
      // These three replace caller fields of the same names and go last.
      record.erase("error");
      record.erase("message");
      record.erase("trace");
      record["error"] = report.type.toStdString();
      record["message"] = report.message.left(MESSAGE_CHARS).toStdString();
      // The message inside the trace is told as the message field is.
      const QString trace = call_trail() + report.type + QStringLiteral(": ") + redact_text(report.message);
      record["trace"] = trace.right(TRACE_CHARS).toStdString();
    }
    event(QStringLiteral("error"), std::move(record));
  } catch (...) {
  }
}

void Diag::flush(double timeout) {
  const double deadline = now_s() + timeout;
  while (q_.unfinished() > 0 && now_s() < deadline) usleep(20000);
}

void Diag::write_loop() {
  pthread_setname_np(pthread_self(), "diag-writer");
  for (;;) {
    {
      std::lock_guard hold(stop_mutex_);
      if (stop_) {
        writer_running_ = false;
        stop_cv_.notify_all();
        return;
      }
    }
    auto record = q_.take(WRITER_POLL_S);
    if (!record) continue;
    try {
      append(*record);
    } catch (...) {
      // A record that cannot be sealed or written is lost.
    }
    q_.done();
  }
}

void Diag::append(const Fields& record) {
  const std::string text = zel::pyjson::dumps(displayable(redact(record)));
  const QString sealed = zel::diagcrypto::encrypt(pub_, QByteArray::fromStdString(text));
  std::lock_guard hold(lock_);
  const QString path = QString::fromStdString((dir_ / "current.log").string());
  // A line that does not fit is taken back whole: the batch never holds half a record.
  zel::file_io::append_whole(path, sealed.toLatin1() + "\r\n");
  meta(record);
  if (QFileInfo(path).size() >= rotate_bytes_) rotate();
}

void Diag::meta(const Fields& record) {
  json& cur = state_["_current"];
  if (!cur.is_object()) {
    cur = json::object();
    cur["events"] = 0;
    cur["kinds"] = json::object();
    cur["errors"] = json::array();
    cur["first"] = record.value("t", json());
  }
  cur["events"] = cur["events"].get<long long>() + 1;
  const std::string kind = record.value("k", std::string());
  json& kinds = cur["kinds"];
  kinds[kind] = kinds.value(kind, 0LL) + 1;
  auto found = record.find("error");
  if (found != record.end() && !found->is_null() && *found != "" && *found != json::array() &&
      *found != json::object()) {
    // The summary travels with the batch: its error names are told as the records tell them.
    const json error = redacted_message(*found);
    json& errors = cur["errors"];
    if (std::find(errors.begin(), errors.end(), error) == errors.end()) {
      errors.push_back(error);
      while (errors.size() > MAX_ERRORS) errors.erase(errors.begin());
    }
  }
  cur["last"] = record.value("t", json());
  if ((kind == "usage" || kind == "session_end") && record.contains("active_s")) {
    json figures = json::object();
    for (const char* name : USAGE_FIGURES) figures[name] = record.value(name, json());
    cur["usage"][record.value("s", std::string())] = figures;
  }
  auto mem = record.find("mem_mb");
  if (mem != record.end() && mem->is_number() && mem->get<double>() != 0) {
    const json old = cur.contains("peak_mb") ? cur["peak_mb"] : json(0);
    cur["peak_mb"] = old.is_number() && old.get<double>() >= mem->get<double>() ? old : *mem;
  }
}

}  // namespace app::diag
