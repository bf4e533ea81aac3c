// A second program on the same data folder as a test, doing one thing the
// window does, so that tests show what holds between processes:
//   post <Tally URL> <lock folder> <output folder> <first line> <last line> [<company>]
//       posts those lines of the June download (to the company named, when
//       one is given; an empty one is Tally's current company), printing the
//       posting's progress lines as they come, then "confirmed <n>", or
//       "refused: <why>" when the posting stopped with an error. The
//       lock folder "window" is the one the window of the data folder
//       (KORVANE_HOME) posts with
//   post-file <statement file> <output folder>
//       reads the statement and posts its new lines as the window of the
//       data folder (KORVANE_HOME, its settings and Tally port) posts them:
//       payments to "Office Expenses", receipts to "Sales", each batch
//       written into the posting register before it leaves; prints the
//       posting's progress lines as they come, then "confirmed <n>"
//   hold <lock file> <milliseconds> [shared]
//       takes the lock (one every user shares with "shared"), prints "held",
//       keeps it that long (0: until its standard input ends); prints
//       "busy: <why>" or "refused: <why>" when it cannot be had
//   add <company> <bank ledger> <key prefix> <count>
//       enters that many lines into the posting register (data folder:
//       KORVANE_HOME), one change at a time
#include <QCoreApplication>
#include <QThread>
#include <cstdio>

#include "app/installation/paths.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting_run.h"
#include "app/services/run_config.h"
#include "app/services/settings_file.h"
#include "tests/zel/two_postings.h"
#include "zel/errors.h"
#include "zel/system/file_lock.h"

namespace {

// The posting lock folder of the window's configuration.
QString window_locks() {
  app::services::Settings settings = app::services::Settings::object();
  const auto cfg = app::services::build_run_config(settings, app::paths::config_path(), app::paths::default_output());
  return QString::fromStdString(cfg.at(zel::pipeline::POSTING_LOCKS).get<std::string>());
}

int post(const QStringList& a) {
  const QString locks = a[1] == u"window" ? window_locks() : a[1];
  const auto told = [](const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  };
  const auto company = a.size() > 5 ? std::optional<QString>(a[5]) : std::nullopt;
  try {
    const auto s = two_postings::post_download(a[0], locks, a[2], a[3].toInt(), a[4].toInt(), company, told);
    std::printf("confirmed %zu\n", s.confirmed.size());
  } catch (const zel::Error& e) {
    told(QStringLiteral("refused: ") + e.message());
  }
  return 0;
}

int post_file(const QStringList& a) {
  app::services::Settings settings = app::services::load_settings_file(app::paths::settings_path()).map;
  zel::config::Map cfg = app::services::build_run_config(settings, app::paths::config_path(), a[1]);
  cfg["new_vouchers"]["rules"] = zel::config::Map::parse(
      R"([{"match": ".", "ledger": "Sales", "direction": "in"},
          {"match": ".", "ledger": "Office Expenses", "direction": "out"}])");
  zel::pipeline::Session s = zel::pipeline::analyze(a[0], cfg, std::nullopt, a[1], [](const QString&) {});
  app::posting::register_before_sending(s);
  zel::pipeline::post(s, [](const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
  });
  std::printf("confirmed %zu\n", s.confirmed.size());
  return 0;
}

int hold(const QStringList& a) {
  zel::FileLock lock(a[0], a.value(2) == u"shared");
  if (!lock.take(std::chrono::milliseconds(0))) {
    std::printf("%s: %s\n", lock.busy() ? "busy" : "refused", qPrintable(lock.why_not()));
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  const long ms = a[1].toLong();
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
  else
    // Let go when the test says so, however slow the machine, and never
    // outlive a test that was itself killed.
    while (std::fgetc(stdin) != EOF) {
    }
  return 0;
}

int add(const QStringList& a) {
  for (int i = 0; i < a[3].toInt(); ++i) {
    const auto line = pipeline_fake_books::june_line(i, 100 + i, QStringLiteral("LINE %1").arg(i));
    app::posted_register::add(a[0], a[1], {*line}, {a[2] + QString::number(i)}, QStringLiteral("second.pdf"));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication program(argc, argv);
  QStringList args = program.arguments().mid(1);
  const QString what = args.isEmpty() ? QString() : args.takeFirst();
  if (what == u"post" && (args.size() == 5 || args.size() == 6)) return post(args);
  if (what == u"post-file" && args.size() == 2) return post_file(args);
  if (what == u"hold" && (args.size() == 2 || args.size() == 3)) return hold(args);
  if (what == u"add" && args.size() == 4) return add(args);
  std::fprintf(stderr, "usage: see the top of second_korvane.cpp\n");
  return 2;
}
