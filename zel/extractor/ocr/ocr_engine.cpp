/*
 * Locates the Tesseract program, learns its version and languages, and starts its runs. The path
 * in use and the versions already asked are shared between threads under one mutex, while the
 * creation flags are atomic. A search also points the engine at the language data beside it
 * through the environment, so it has to come before the runs that need that data. Page runs take
 * their flags from engine_options at the moment they start, so flags set later affect only later
 * runs.
 */
#include "zel/extractor/ocr/ocr_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QStandardPaths>
#include <atomic>
#include <map>

#include "zel/errors.h"
#include "zel/extractor/basics/stop.h"

namespace zel::extractor {

namespace {

constexpr const char* LOW_PRIO = "_zel_low_prio";

// Guards engine_executable and TESS_VER. It is not held while an engine runs, since a run may last
// up to the time limit.
QMutex engine_mutex;
QString engine_executable = QStringLiteral("tesseract");
// An engine that failed to answer is kept here too, as an absent version, and is not asked again.
std::map<QString, std::optional<EngineVersion>> TESS_VER;
std::atomic<uint32_t> engine_creationflags{0};

// The reader hides the console windows of its children as soon as it is loaded.
const bool console_windows_hidden = winproc::hide_console_windows();

// Korvane runs as many engines as it has workers; each one spreading its own
// threads over every core, spinning while they wait, starves the others
// until a run takes minutes. Whoever starts a run, each has one thread.
void one_thread_per_engine() {
  // A limit already set in the environment is respected; only a missing one is filled in.
  if (!winproc::env_value("OMP_THREAD_LIMIT")) winproc::set_env("OMP_THREAD_LIMIT", "1");
}

}  // namespace

std::optional<QString> old_tesseract_warning(const std::optional<EngineVersion>& version) {
  if (!version || version->first >= 4) return std::nullopt;
  // The minor number is padded to two digits, so 3 and 5 become "3.05", the way Tesseract 3 wrote
  // its versions.
  QString v = QStringLiteral("%1.%2").arg(version->first).arg(version->second, 2, 10, QLatin1Char('0'));
  // replace changes the string it is called on, so it works on a copy and the shared text keeps
  // its {v}.
  return QString(OLD_TESSERACT).replace(QStringLiteral("{v}"), v);
}

QString engine_cmd() {
  QMutexLocker lock(&engine_mutex);
  return engine_executable;
}

void set_engine_cmd(const QString& cmd) {
  QMutexLocker lock(&engine_mutex);
  engine_executable = cmd;
}

QString engine_install_hint() {
  return winproc::ON_WINDOWS ? QStringLiteral("Install Tesseract to C:\\Program Files\\Tesseract-OCR - see README.")
                             : QStringLiteral("Install Tesseract: sudo apt install tesseract-ocr tesseract-ocr-eng - see README.");
}

QString engine_missing_message() {
  if (winproc::ON_WINDOWS)
    return QStringLiteral("tesseract.exe not found next to Korvane.exe (tesseract\\) or in Program Files");
  return QStringLiteral("tesseract not found next to korvane (tesseract/) or on the search path. ") + engine_install_hint();
}

// The order decides which engine is used, since _find_tesseract takes the first path that exists.
// Paths beside the program are listed without a check.
QStringList _tesseract_candidates() {
  const QString file = winproc::ON_WINDOWS ? QStringLiteral("tesseract/tesseract.exe") : QStringLiteral("tesseract/tesseract");
  QStringList out;
  const QString exe = winproc::executable_path();
  if (!exe.isEmpty()) out << QFileInfo(exe).dir().filePath(file);
  const QString module = winproc::core_module_path();
  if (!module.isEmpty()) {
    QDir dir = QFileInfo(module).dir();
    // One level above the module's folder: a module in /opt/app/core leads to
    // /opt/app/tesseract/tesseract.
    dir.cdUp();
    out << dir.filePath(file);
  }
  if (winproc::ON_WINDOWS) {
    out << QStringLiteral("C:\\Program Files\\Tesseract-OCR\\tesseract.exe")
        << QStringLiteral("C:\\Program Files (x86)\\Tesseract-OCR\\tesseract.exe");
  } else if (const QString on_path = QStandardPaths::findExecutable(QStringLiteral("tesseract")); !on_path.isEmpty()) {
    out << on_path;
  }
  return out;
}

// A path given by the caller is returned as it is, without checking that it exists. When the
// search finds nothing, the result is what came in, absent or empty, so callers must test for
// both.
std::optional<QString> _find_tesseract(const std::optional<QString>& tesseract_cmd) {
  std::optional<QString> found = tesseract_cmd;
  if (!tesseract_cmd || tesseract_cmd->isEmpty()) {
    for (const QString& candidate : _tesseract_candidates())
      if (QFileInfo::exists(candidate)) {
        found = candidate;
        break;
      }
  }
  _own_tessdata(found);
  return found;
}

void _own_tessdata(const std::optional<QString>& cmd) {
  if (!cmd || cmd->isEmpty()) return;
  const QFileInfo info(*cmd);
  // Links are followed because the language data lies beside the real program, not beside a link
  // to it. A path that does not exist has no canonical form and is only made absolute.
  const QString resolved = info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
  const QString tessdata = QFileInfo(resolved).dir().filePath(QStringLiteral("tessdata"));
  // The folder counts only when it holds the English data; otherwise TESSDATA_PREFIX stays as it
  // was. When it does count, it replaces a value already set.
  if (QFileInfo::exists(QDir(tessdata).filePath(QStringLiteral("eng.traineddata"))))
    winproc::set_env("TESSDATA_PREFIX", QDir::toNativeSeparators(tessdata).toLocal8Bit());
}

void _low_priority_tesseract() {
  one_thread_per_engine();
  winproc::Launcher& launcher = winproc::standard_launcher();
  // The mark on the launcher makes repeated calls harmless, and or-ing the same flags in twice
  // would change nothing either.
  if (launcher.marked(LOW_PRIO)) return;
  engine_creationflags.fetch_or(winproc::BELOW_NORMAL_PRIORITY_CLASS | winproc::CREATE_NO_WINDOW);
  launcher.mark(LOW_PRIO);
}

// Skips to the first digit, takes the text up to the next space and cuts it at a dash: "tesseract
// v5.3.0.20221214" gives 5 and 3, "4.0.0-beta.1" gives 4 and 0. Output without a digit leaves
// nothing to match and gives none.
std::optional<EngineVersion> _parse_engine_version(const QString& output) {
  qsizetype i = 0;
  while (i < output.size() && !output[i].isDigit()) {
    const QChar c = output[i];
    // Only letters, punctuation, spaces and symbols may stand before the version; a control
    // character, for example, means this is not a version line.
    if (!(c.isLetter() || c.isPunct() || c.isSpace() || c.isSymbol())) return std::nullopt;
    ++i;
  }
  qsizetype end = i;
  while (end < output.size() && !output[end].isSpace()) ++end;
  const QString version = output.mid(i, end - i).section(QLatin1Char('-'), 0, 0);
  static const QRegularExpression numbers(QStringLiteral("^(\\d+)\\.(\\d+)"),
                                          QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpressionMatch m = numbers.match(version);
  if (!m.hasMatch()) return std::nullopt;
  const EngineVersion v{m.captured(1).toInt(), m.captured(2).toInt()};
  // Pairs compare the major number first: 3.04 is refused and 3.05 accepted, and 4.0 passes
  // although its minor number is below 5.
  if (v < EngineVersion{3, 5}) return std::nullopt;
  return v;
}

// The lock is released while the engine answers, so two threads may both ask the same engine;
// emplace then keeps the first answer. Because failures are kept as well, an engine installed
// later under the same name is not noticed until the process restarts.
std::optional<EngineVersion> _engine_version(const QString& cmd) {
  {
    QMutexLocker lock(&engine_mutex);
    auto it = TESS_VER.find(cmd);
    if (it != TESS_VER.end()) return it->second;
  }
  std::optional<EngineVersion> version;
  try {
    const winproc::RunResult r = winproc::standard_launcher().start_and_wait(
        cmd, {QStringLiteral("--version")}, {}, ENGINE_TIME_LIMIT_MS, /*merge_error=*/true);
    version = _parse_engine_version(QString::fromLocal8Bit(r.output));
  } catch (...) {
    version = std::nullopt;
  }
  QMutexLocker lock(&engine_mutex);
  TESS_VER.emplace(cmd, version);
  return version;
}

std::optional<EngineVersion> tesseract_version(const std::optional<QString>& tesseract_cmd) {
  // The search may set TESSDATA_PREFIX, even though the shared engine path is left alone.
  const std::optional<QString> found = _find_tesseract(tesseract_cmd);
  // Asked of the engine directly: the shared engine setting stays as it is,
  // so a version question never redirects a page read running meanwhile.
  return _engine_version(found && !found->isEmpty() ? *found : QStringLiteral("tesseract"));
}

std::optional<LanguageData> _parse_language_list(const QString& output) {
  static const QRegularExpression heading(QStringLiteral("List of available languages in \"([^\"]*)\""));
  const QRegularExpressionMatch m = heading.match(output);
  if (!m.hasMatch()) return std::nullopt;
  LanguageData data;
  data.folder = QDir::cleanPath(m.captured(1));
  // The first piece after the heading is the rest of its own line, such as " (2):", and is
  // dropped. Trimming also removes the carriage return of Windows line ends.
  for (const QString& line : output.mid(m.capturedEnd()).split(u'\n').mid(1)) {
    const QString name = line.trimmed();
    if (!name.isEmpty()) data.languages << name;
  }
  return data;
}

QString _checked_lang(const QString& lang) {
  // "chi_sim+eng" passes, while "en", "Eng" and "eng+" do not.
  static const QRegularExpression form(QStringLiteral("^[a-z]{3}(_[a-z]+)?(\\+[a-z]{3}(_[a-z]+)?)*$"));
  if (!form.match(lang).hasMatch())
    throw ValueError(QStringLiteral("OCR language must be written like eng or eng+hin, not '%1'").arg(lang));
  return lang;
}

std::optional<LanguageData> engine_language_data(const QString& cmd) {
  try {
    const winproc::RunResult r = winproc::standard_launcher().start_and_wait(
        cmd, {QStringLiteral("--list-langs")}, {}, ENGINE_TIME_LIMIT_MS, /*merge_error=*/true);
    // The exit status is not looked at; the heading in the output decides. Only an OSError becomes
    // an absent answer, and other errors reach the caller.
    return _parse_language_list(QString::fromLocal8Bit(r.output));
  } catch (const OSError&) {
    return std::nullopt;
  }
}

namespace {

winproc::CreationOptions engine_options() {
  // Repeated here so that the thread limit also holds for runs started before
  // _low_priority_tesseract was called.
  one_thread_per_engine();
  winproc::CreationOptions options;
  if (const uint32_t flags = engine_creationflags.load()) options.creationflags = flags;
  return options;
}

}  // namespace

// When abandoned is given, it is watched in place of the user's stop flag, not along with it. The
// engine's error text stays apart from its output, so callers can put it in their messages.
winproc::RunResult _run_engine(const QString& cmd, const QStringList& args, const std::atomic<bool>* abandoned) {
  _stop_point();
  const winproc::CreationOptions options = engine_options();
  // A reading the user stops ends the engine run it waits for.
  return winproc::standard_launcher().start_and_wait(cmd, args, options, ENGINE_TIME_LIMIT_MS, false,
                                                     abandoned ? abandoned : STOP::flag());
}

winproc::RunResult _run_engine_fed(const QString& cmd, const QStringList& args,
                                   const std::function<std::optional<QByteArray>()>& input) {
  _stop_point();
  return winproc::standard_launcher().start_and_feed(cmd, args, engine_options(), ENGINE_TIME_LIMIT_MS, STOP::flag(), input);
}

}  // namespace zel::extractor
