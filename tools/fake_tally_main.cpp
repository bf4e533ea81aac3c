// The demo Tally: the tests' fake TallyPrime as a program, so Korvane can be
// tried without TallyPrime. It listens on 127.0.0.1 only, answers what Korvane
// asks as the tests' fake does, and keeps its books in a file when given one.
// Never part of the delivered program.
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>

#include "tests/support/fake_tally.h"
#include "tests/support/fake_tally_books.h"
#include "tests/support/fake_tally_demo.h"

namespace {

using test_support::FakeScenario;

constexpr int DEFAULT_PORT = 9000;

const char* const USAGE =
    "Usage: fake-tally [--port N] [--books FILE]\n"
    "A stand-in for TallyPrime's XML-over-HTTP service on 127.0.0.1, for trying Korvane\n"
    "without TallyPrime. It starts with demo books: the company \"Demo Traders\" and the\n"
    "ledgers and vouchers that go with the self-test's sample statement. These are not\n"
    "anybody's real books.\n"
    "  --port N      listen on port N (default 9000)\n"
    "  --books FILE  keep the books in FILE: read at the start when it exists (else the\n"
    "                demo books are written there), written again after every change\n"
    "                before it is answered, so what was posted is still there after a\n"
    "                restart; one demo Tally at a time keeps its books in one FILE\n"
    "  --help        show this text\n"
    "Stop it with Ctrl+C (or SIGTERM).\n";

struct Options {
  int port = DEFAULT_PORT;
  QString books;
  bool help = false;
};

// nullopt after printing why the arguments cannot be used.
std::optional<Options> parse(const QStringList& args) {
  Options o;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == u"--help" || a == u"-h") {
      o.help = true;
    } else if (a == u"--port" || a == u"--books") {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "\"%s\" needs a value.\n%s", qPrintable(a), USAGE);
        return std::nullopt;
      }
      const QString value = args[++i];
      if (a == u"--books") {
        o.books = value;
        continue;
      }
      bool ok = false;
      o.port = value.toInt(&ok);
      if (!ok || o.port < 1 || o.port > 65535) {
        std::fprintf(stderr, "The port must be a number from 1 to 65535, not \"%s\".\n", qPrintable(value));
        return std::nullopt;
      }
    } else {
      std::fprintf(stderr, "Unknown option \"%s\".\n%s", qPrintable(a), USAGE);
      return std::nullopt;
    }
  }
  return o;
}

// The books in the file, or the demo books when there is no file yet. A file
// that cannot be read is set aside under a name that says why and when, never
// written over; one that reads but holds something else than books is left
// as it is and refused, as it may be anything the user keeps.
FakeScenario starting_books(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return test_support::demo_scenario();
  QFile file(path);
  QString why;
  if (file.open(QIODevice::ReadOnly)) {
    try {
      return test_support::scenario_from_books(file.readAll());
    } catch (const test_support::BooksWrongShape& error) {
      throw std::runtime_error("the file " + path.toStdString() + " does not hold the demo Tally's books (" +
                               error.what() + "); it was left as it is. Move it away, or choose another file " +
                               "with --books.");
    } catch (const test_support::BooksNotJson& error) {
      why = QString::fromUtf8(error.what());
    }
    file.close();
  } else {
    why = file.errorString();
  }
  const QString aside = path + QStringLiteral(".unreadable-") +
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  if (!QFile::rename(path, aside))
    throw std::runtime_error("the books file " + path.toStdString() + " cannot be read (" + why.toStdString() +
                             ") nor set aside");
  std::fprintf(stderr, "The books file could not be read (%s); it was set aside as %s and the demo books used.\n",
               qPrintable(why), qPrintable(aside));
  return test_support::demo_scenario();
}

int run(const Options& o) {
  // Blocked before any thread starts, so the signals wait for sigwait below.
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr);

  // The file itself, whatever link names it: two demo Tallies reaching it by
  // two names take one lock, and a write puts the new books in its place,
  // not in the link's.
  const QString books_file = o.books.isEmpty() ? QString() : test_support::books_file(o.books);
  std::optional<test_support::BooksLock> lock;
  if (!books_file.isEmpty()) lock.emplace(books_file);
  FakeScenario books = starting_books(books_file);
  QByteArray saved;
  const auto keep = [&](const FakeScenario& now) {
    const QByteArray text = test_support::books_json(now);
    if (text == saved) return;
    test_support::save_books(books_file, text);
    saved = text;
  };
  if (!o.books.isEmpty()) keep(books);

  std::optional<test_support::FakeTally> tally;
  try {
    tally.emplace(std::move(books), test_support::FakeListen{.port = o.port, .ipv6 = false});
  } catch (const std::exception&) {
    std::fprintf(stderr, "Port %d on 127.0.0.1 is taken or not allowed; choose another with --port.\n", o.port);
    return 1;
  }
  tally->record_requests(false);
  // An import is acknowledged only once the books that hold it are written;
  // one that cannot be written is undone and answered as failed.
  if (!o.books.isEmpty())
    tally->keep_books_with([&](const FakeScenario& now) {
      try {
        keep(now);
      } catch (const std::exception& error) {
        std::fprintf(stderr, "fake-tally: %s\n", error.what());
        throw;
      }
    });
  std::printf("Demo Tally (not real books) at %s%s%s\n", qPrintable(tally->url()),
              o.books.isEmpty() ? "" : ", books in ", qPrintable(o.books));
  std::fflush(stdout);

  int stop = 0;
  sigwait(&stops, &stop);
  tally.reset();
  std::printf("Demo Tally stopped.\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  const std::optional<Options> options = parse(args);
  if (!options) return 2;
  if (options->help) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  try {
    return run(*options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fake-tally: %s\n", error.what());
    return 1;
  }
}
