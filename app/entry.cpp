/*
 * Turns the raw command line into one of three outcomes: a message and an exit code, a self-test
 * run or the window program. The environment is prepared first, because Qt reads its plug-in
 * variables when an application object is created and messages need streams to go to. The parsed
 * arguments then pass through checks in a fixed order, so an unknown option wins over a request
 * for help, and help wins over the self-test. Parsing itself prints nothing and only records what
 * it found.
 */
#include "app/entry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "app/installation/paths.h"
#include "app/selftest/selftest.h"
#include "app/window_main.h"
#include "zel/errors.h"
#include "zel/system/heap.h"
#include "zel/system/winproc.h"

namespace app::entry {
namespace {

// Follows symbolic links, so a start through a link still finds the folder of the real program
// file. canonicalFilePath gives an empty string for a file that does not exist, and the plain
// absolute path is used then.
QString program_dir(const char* argv0) {
  const QFileInfo info(QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv0)));
  const QString resolved = info.canonicalFilePath();
  return QFileInfo(resolved.isEmpty() ? info.absoluteFilePath() : resolved).path();
}

}  // namespace

Args parse_args(const QStringList& arguments) {
  Args args;
  const qsizetype at = arguments.indexOf(QStringLiteral("--selftest"));
  const qsizetype real_at = arguments.indexOf(QStringLiteral("--real"));
  // The argument after "--selftest" and after "--real" is a value, whatever it looks like.
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // The checks for at >= 0 and real_at >= 0 matter: a missing option has index -1, and -1 + 1
    // would skip the first argument. With "--selftest -x.txt", "-x.txt" is the report path and not
    // an unknown option.
    if ((at >= 0 && i == at + 1) || (real_at >= 0 && i == real_at + 1)) continue;
    if (argument == u"--help" || argument == u"-h") {
      // A lone "-" is not treated as an option.
      args.help = true;
    } else if (argument.size() > 1 && argument.startsWith(u'-') && argument != u"--selftest" && argument != u"--real") {
      if (args.unknown.isEmpty()) args.unknown = argument;
    }
  }
  if (at < 0) return args;
  args.selftest = true;
  if (real_at >= 0) {
    if (real_at + 1 >= arguments.size()) {
      // selftest is already true here, so main passes the window branch and reaches its
      // usage_error check.
      args.usage_error = true;
      return args;
    }
    args.real = arguments[real_at + 1];
  }
  // "--selftest out.txt" gives "out.txt"; "--selftest" as the last argument gives the default
  // name.
  args.report = at + 1 < arguments.size() ? arguments[at + 1] : QStringLiteral("selftest.txt");
  return args;
}

QString usage() {
  return QStringLiteral(
      "Usage:\n"
      "  korvane                    start the window program\n"
      "  korvane --selftest [report] [--real <folder>]\n"
      "                             check this installation without a window; the report goes to\n"
      "                             the path given (default selftest.txt in the current folder);\n"
      "                             --real <folder> also reads every statement (PDF, Excel, CSV)\n"
      "                             below the folder, checking each against the expected results\n"
      "                             and the lines file beside it\n"
      "  korvane --help, -h         show this text\n"
      "The self-test ends with exit code 0 when every check passed, else 1.\n"
      "Environment:\n"
      "  KORVANE_HOME               folder for Korvane's data (settings, drafts, posting registers,\n"
      "                             clients); default: the usual data folder of this user\n"
      "  KORVANE_TALLY_PORT         port of TallyPrime on this computer (1024-65535) instead of 9000\n"
      "  TESSDATA_PREFIX            folder of the OCR engine's language data, for scanned statements\n");
}

std::optional<QString> set_plugin_paths(const QString& program_dir) {
  const QDir toolkit(QDir(program_dir).filePath(QString::fromLatin1(TOOLKIT_FOLDER)));
  // The order is the preference: "plugins" is tried only when "qt-plugins" holds no "platforms"
  // folder.
  for (const char* name : {"qt-plugins", "plugins"}) {
    const QString candidate = QDir(toolkit.absoluteFilePath(QString::fromLatin1(name))).absolutePath();
    const QString platforms = QDir(candidate).filePath(QStringLiteral("platforms"));
    if (!QFileInfo(platforms).isDir()) continue;
    // A value already in the environment stays, and each variable is checked on its own, so one
    // may be kept while the other is set.
    if (!zel::winproc::env_value("QT_PLUGIN_PATH"))
      zel::winproc::set_env("QT_PLUGIN_PATH", QDir::toNativeSeparators(candidate).toLocal8Bit());
    if (!zel::winproc::env_value("QT_QPA_PLATFORM_PLUGIN_PATH"))
      zel::winproc::set_env("QT_QPA_PLATFORM_PLUGIN_PATH", QDir::toNativeSeparators(platforms).toLocal8Bit());
    return candidate;
  }
  return std::nullopt;
}

int main(int argc, char** argv) {
  zel::heap::keep_freed_memory();
  // Must come before window_main and the QCoreApplication below, or Qt would not see the folders.
  set_plugin_paths(program_dir(argc > 0 ? argv[0] : ""));
  paths::ensure_std_streams();
  zel::winproc::hide_console_windows();

  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const Args args = parse_args(arguments);
  if (!args.unknown.isEmpty()) {
    std::fprintf(stderr, "Unknown option \"%s\".\n%s", args.unknown.toLocal8Bit().constData(), usage().toUtf8().constData());
    return 2;
  }
  if (args.help) {
    std::fputs(usage().toUtf8().constData(), stdout);
    return 0;
  }
  // Gets the untouched argc and argv, not the parsed arguments.
  if (!args.selftest) return window_main(argc, argv);
  if (args.usage_error) {
    std::fprintf(stderr, "\"--real\" needs the folder after it.\n%s", usage().toUtf8().constData());
    return 1;
  }
  // Core services (threads, PDF, processes) need an application object; the
  // self-test makes no GUI one.
  QCoreApplication core(argc, argv);
  try {
    // Turns the result into the exit code: true becomes 0, while false and the exceptions caught
    // below end with 1.
    return selftest::run(args.report, args.real) ? 0 : 1;
  } catch (const zel::Error& error) {
    std::fprintf(stderr, "%s\n", error.text().toUtf8().constData());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "RuntimeError: %s\n", error.what());
  }
  return 1;
}

}  // namespace app::entry
