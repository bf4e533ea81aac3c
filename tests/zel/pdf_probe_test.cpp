// The PDF check program's run as the opening of a PDF sees it: a program
// that does not answer is killed at its bound and the file refused as
// damaged, as is one that crashes; a cancelled open ends the program at
// once; one that cannot start or answers nonsense says that Korvane, not the
// file, is at fault.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <thread>

#include "tests/support/probe_stand_ins.h"
#include "tests/support/test_data.h"
#include "zel/pdf/pdfcheck.h"

using test_support::ProbeStandIn;
using zel::pdfcheck::_pdf_status;

namespace {

// The same sound file is used throughout, so a differing status comes from the program standing in
// for the check and not from the PDF.
const QString PLAIN = fixtures::test_data(QStringLiteral("pdfcheck/plain.pdf"));
// The refusal for a program that never answers names this bound as "1 second", so changing it
// means changing that expected text too.
constexpr int BOUND_MS = 1000;

// The program path is copied into the returned function, but the stop flag is kept as a pointer
// and must outlive each call. Null means the run can't be cancelled.
zel::pdfcheck::Load through(const QString& program, const std::atomic<bool>* stop = nullptr) {
  return [program, stop](const QString& path, const QString& password) {
    return zel::pdf_probe::run(program, path, password, BOUND_MS, stop);
  };
}

const QString DAMAGED = QStringLiteral("The PDF could not be opened - it is damaged: ");
const QString AT_FAULT = QStringLiteral("Korvane could not check this PDF before opening it: its PDF check program ");
const QString REINSTALL =
    QStringLiteral(". Reinstall Korvane; until then no PDF opens (Excel and CSV downloads still do).");

}  // namespace

TEST(PdfProbe, AProgramThatMisbehavesIsADamagedFileOrKorvanesOwnFault) {
  struct Case {
    const char* why;
    QByteArray body;
    const char* status;
    QString message;
  };
  // Being killed at the bound or ending by a signal counts against the file. An ordinary exit
  // without a valid answer counts against the program, and the message then carries the exit code
  // and what was written to the error output. A valid answer with exit code 1 is still refused.
  const Case cases[] = {
      {"never answers", "exec sleep 600", "corrupt", DAMAGED + "it did not finish opening within 1 second."},
      {"crashes", "ulimit -c 0; kill -SEGV $$", "corrupt", DAMAGED + "opening it made the PDF reader fail."},
      {"aborts", "ulimit -c 0; kill -ABRT $$", "corrupt", DAMAGED + "opening it made the PDF reader fail."},
      {"exits without an answer", "echo 'no such library' >&2; exit 127", "unchecked",
       AT_FAULT + "failed (exit code 127: no such library)" + REINSTALL},
      {"answers nonsense", "echo 'loaded x 1'", "unchecked", AT_FAULT + "failed (exit code 0)" + REINSTALL},
      {"answers, then fails", "echo 'loaded 0 1'; exit 1", "unchecked", AT_FAULT + "failed (exit code 1)" + REINSTALL},
      {"answers", "cat >/dev/null; echo 'loaded 0 3'", "ok", QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ProbeStandIn probe(c.body);
    QElapsedTimer clock;
    clock.start();
    const auto [status, message] = _pdf_status(PLAIN, QString(), through(probe.program()));
    // The program would sleep for 600 seconds, so staying within three seconds of the bound shows
    // it was cut short.
    EXPECT_LT(clock.elapsed(), BOUND_MS + 3000);
    EXPECT_EQ(status.toStdString(), c.status);
    EXPECT_EQ(message.toStdString(), c.message.toStdString());
    // Without a proven start, the check that the program has ended would say nothing.
    ASSERT_TRUE(probe.started());
    EXPECT_TRUE(probe.ended());
  }

  const ProbeStandIn absent("");
  const QString missing = absent.folder() + "/absent";
  EXPECT_EQ(_pdf_status(PLAIN, QString(), through(missing)),
            std::make_pair(QStringLiteral("unchecked"), AT_FAULT + "could not be started (cannot start " + missing +
                                                            ": execve: No such file or directory)" + REINSTALL));
}

TEST(PdfProbe, ACancelledOpenEndsTheProgramAtOnce) {
  const ProbeStandIn probe("exec sleep 600");
  std::atomic<bool> stop{false};
  std::thread cancelling([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
  });
  QElapsedTimer clock;
  clock.start();
  // The bound is ten minutes, as long as the program sleeps, so an end within three seconds can
  // only come from the stop flag.
  const zel::pdf_probe::Outcome outcome = zel::pdf_probe::run(probe.program(), PLAIN, QString(), 600000, &stop);
  cancelling.join();
  EXPECT_EQ(outcome.ended, zel::pdf_probe::Ended::Stopped);
  EXPECT_LT(clock.elapsed(), 3000);
  EXPECT_TRUE(probe.ended());
  // The recorded outcome is handed back as it is, which checks its translation into a status
  // without a second run.
  EXPECT_EQ(_pdf_status(PLAIN, QString(), [&](const QString&, const QString&) { return outcome; }).first,
            QStringLiteral("stopped"));
}

// A command line and an environment are every user's to read in the process
// list; the password is on neither.
TEST(PdfProbe, ThePasswordReachesTheProgramOnItsInputOnly) {
  // The script saves its arguments, environment and input as files beside itself, for reading once
  // the run is over.
  const ProbeStandIn probe(
      "dir=\"$(dirname \"$0\")\"; printf '%s\\n' \"$@\" > \"$dir/args\"; env > \"$dir/env\"; cat > \"$dir/input\"; "
      "echo 'loaded 0 1'");
  const QString password = QStringLiteral("s3cret-pässwort");
  EXPECT_EQ(_pdf_status(PLAIN, password, through(probe.program())).first, QStringLiteral("ok"));
  const auto read = [&](const char* name) {
    QFile f(probe.folder() + '/' + name);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  };
  // An exact match also shows that the password is sent as UTF-8, with no line break added.
  EXPECT_EQ(read("input"), password.toUtf8());
  EXPECT_EQ(read("args"), PLAIN.toUtf8() + '\n');
  EXPECT_FALSE(read("env").contains(password.toUtf8()));
  // A file that can't be opened reads as empty and would pass the check above, so the saved
  // environment must have content.
  EXPECT_FALSE(read("env").isEmpty());
}
