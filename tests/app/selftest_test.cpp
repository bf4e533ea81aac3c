/*
 * Checks the program's self-test from the command line inward: argument parsing, exit codes, the
 * Runner that writes the report, and the separate checks. A check is a function that returns a
 * detail text on success and throws on failure, so the tests compare that text or use failure_of
 * to get the error's message. Folders, search path and port reach the checks through environment
 * variables, which EnvVar sets for one scope; they belong to the whole process, so tests sharing
 * it must not run at the same time. Statement checks read a file together with any .expected.json
 * and .lines.csv companions beside it.
 */
#include "app/selftest/selftest.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <unistd.h>

#include "app/entry.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/probe_stand_ins.h"
#include "tests/support/qt_print.h"
#include "tests/support/reading_faults.h"
#include "tests/support/test_data.h"
#include "zel/errors.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/system/file_io.h"
#include "zel/system/version.h"
#include "zel/tally/error.h"

namespace selftest = app::selftest;
namespace entry = app::entry;

namespace {

// Dropping one empty last piece removes what split() leaves after the final newline; a blank line
// before it would still show. A report that cannot be opened reads as no lines.
QStringList report_lines(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// Missing parent folders are made and an existing file is replaced whole. The assertion leaves
// only touch(), not the test that called it.
void touch(const QString& path, const QByteArray& bytes = {}) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Sets an environment variable for one scope.
class EnvVar {
 public:
  // A null value unsets the variable for the scope.
  EnvVar(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    // Null and empty differ: QByteArray() removes the variable, while "" is passed on as an empty
    // value.
    value.isNull() ? qunsetenv(name) : qputenv(name, value);
  }
  // had_ tells a variable that was set but empty from one that was not set at all. Nested scopes
  // undo in reverse order, each restoring what the one outside it had set.
  ~EnvVar() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

 private:
  const char* name_;
  QByteArray old_;
  bool had_;
};

// A data folder of the test's own, and a folder to write statements into.
struct HomeAndFolder {
  QTemporaryDir home;
  // Declared after home because it takes its path; on the way out the variable is restored before
  // the folder is removed.
  EnvVar korvane_home{"KORVANE_HOME", home.path().toLocal8Bit()};
  QTemporaryDir dir;
};

zel::models::Statement statement_of(int count, int bad_from = -1) {
  zel::models::Statement statement;
  for (int i = 0; i < count; ++i) {
    auto line = std::make_shared<zel::models::StatementTxn>();
    line->date = QDate(2026, 4, 1 + i);
    line->page = 1 + i / 10;
    line->debit = zel::Decimal::from_text(u"10.00");
    line->credit = zel::Decimal(0);
    line->balance = zel::Decimal::from_text(QString::number(1000 - 10 * (i + 1)) + QStringLiteral(".00"));
    line->balance_ok = bad_from < 0 || i < bad_from;
    if (!*line->balance_ok) line->status = QStringLiteral("review");
    statement.txns.push_back(line);
  }
  return statement;
}

// The message of the error the check fails with ("" when it passes).
template <typename Fn>
QString failure_of(Fn check) {
  // What the check returns is dropped. An exception of another type is not caught here and fails
  // the test by itself.
  try {
    check();
  } catch (const zel::Error& e) {
    return e.message();
  }
  return {};
}

}  // namespace

// The word after --selftest is the report path whatever it looks like, even "--real"; with no word
// there, the report is selftest.txt. The first --selftest wins, case counts, and --real by itself
// does not start a self-test. A --real with no folder after it is a usage error.
TEST(SelftestArgs, CommandLinesChooseModeReportAndFolder) {
  struct Case {
    QStringList args;
    bool selftest;
    QString report, real;
    bool usage_error;
  };
  const Case cases[] = {
      {{}, false, {}, {}, false},
      {{"--selftest"}, true, "selftest.txt", "", false},
      {{"--selftest", "out.txt", "--real", "/statements"}, true, "out.txt", "/statements", false},
      {{"--real", "/statements", "--selftest"}, true, "selftest.txt", "/statements", false},
      {{"--selftest", "--real", "/statements"}, true, "--real", "/statements", false},
      {{"--real", "/statements"}, false, {}, {}, false},
      {{"--SELFTEST"}, false, {}, {}, false},
      {{"--selftest", "a.txt", "--selftest", "b.txt"}, true, "a.txt", "", false},
      {{"--selftest", "out.txt", "--real"}, true, {}, {}, true},
  };
  for (const Case& c : cases) {
    const entry::Args args = entry::parse_args(c.args);
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    EXPECT_EQ(args.selftest, c.selftest);
    EXPECT_EQ(args.usage_error, c.usage_error);
    // In the other cases report and real are left open, so the table's empty entries for them are
    // not compared.
    if (c.selftest && !c.usage_error) {
      EXPECT_EQ(args.report, c.report);
      EXPECT_EQ(args.real, c.real);
    }
  }
}

// Words taken as the value of --selftest or --real are not looked at as options, so "--real -h"
// asks for no help. Of several unknown options the first is reported, and a bare "-" or a file
// name is not an option.
TEST(SelftestArgs, HelpAndUnknownOptions) {
  struct Case {
    QStringList args;
    bool help;
    QString unknown;
  };
  const Case cases[] = {
      {{"--help"}, true, ""},
      {{"-h"}, true, ""},
      {{"--selftest", "r.txt", "-h"}, true, ""},
      {{"--selftest", "--help"}, false, ""},  // the report path, whatever it looks like
      {{"--real", "-h", "--selftest"}, false, ""},
      {{"--bogus"}, false, "--bogus"},
      {{"--selftest", "r.txt", "-x", "--y"}, false, "-x"},
      {{"--Selftest"}, false, "--Selftest"},
      {{"statement.pdf", "-"}, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.join(u' ').toStdString());
    const entry::Args args = entry::parse_args(c.args);
    EXPECT_EQ(args.help, c.help);
    EXPECT_EQ(args.unknown, c.unknown);
  }
}

// Asking for help is a success and prints to standard output; a wrong command line prints the same
// usage to the error output. The exit code tells the two mistakes apart: 2 for an unknown option,
// 1 for --real without its folder.
TEST(SelftestEntry, HelpExitsZeroAnUnknownOptionTwo) {
  struct Case {
    std::vector<const char*> argv;
    int code;
    bool usage_on_stdout;
    bool usage_on_stderr;
  };
  const Case cases[] = {
      {{"korvane", "--help"}, 0, true, false},
      {{"korvane", "-h"}, 0, true, false},
      {{"korvane", "--frobnicate"}, 2, false, true},
      {{"korvane", "--selftest", "r.txt", "--real"}, 1, false, true},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.argv) argv.push_back(const_cast<char*>(a));
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = entry::main(int(argv.size()), argv.data());
    // Both captures end before the first EXPECT, so a failure message is printed instead of being
    // swallowed.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    SCOPED_TRACE(c.argv.back());
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(out.find("korvane --selftest [report] [--real <folder>]") != std::string::npos, c.usage_on_stdout) << out;
    EXPECT_EQ(err.find("korvane --selftest [report] [--real <folder>]") != std::string::npos, c.usage_on_stderr) << err;
  }
}

TEST(SelftestEntry, PluginFolderPrefersQtPluginsAndKeepsSetVariables) {
  QTemporaryDir dir;
  // Both folders hold a platforms folder, so the choice of qt-plugins shows its precedence over
  // plugins.
  QDir().mkpath(dir.filePath("qt/qt-plugins/platforms"));
  QDir().mkpath(dir.filePath("qt/plugins/platforms"));
  // One variable is set and the other is not: the set one must keep /kept, the other must be
  // filled with the chosen folder's platforms.
  EnvVar plugin("QT_PLUGIN_PATH", "/kept");
  qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");

  const auto chosen = entry::set_plugin_paths(dir.path());
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->endsWith("qt/qt-plugins"));
  EXPECT_EQ(qgetenv("QT_PLUGIN_PATH"), "/kept");
  EXPECT_EQ(QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM_PLUGIN_PATH")), *chosen + "/platforms");
  // set_plugin_paths() wrote this variable itself and no EnvVar guards it, so it is cleared by
  // hand; otherwise the last check would see the value from the first half.
  qunsetenv("QT_QPA_PLATFORM_PLUGIN_PATH");

  QTemporaryDir empty;
  touch(empty.filePath("qt/plugins/platforms"));  // a file, not a folder
  EXPECT_FALSE(entry::set_plugin_paths(empty.path()));
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM_PLUGIN_PATH"));
}

TEST(SelftestRunner, ReportHoldsPassAndFailLinesAndIsRewrittenAfterEveryCheck) {
  QTemporaryDir dir;
  const QString report = dir.filePath("report.txt");
  selftest::Runner runner(report);
  runner.check("Quick", [] { return QStringLiteral("fine"); });
  // Read before finish(): the report is already on disk after one check, so a run that dies midway
  // still leaves the results so far.
  EXPECT_EQ(report_lines(report), QStringList{"PASS  Quick: fine (0.0s)"});

  runner.check("Version", []() -> QString { throw zel::RuntimeError("bad version 26.11.9"); });
  runner.check("Empty", []() -> QString { throw zel::RuntimeError(""); });
  runner.check("Parse", []() -> QString { throw zel::ValueError("first line\nlast line"); });
  runner.check("Tally", []() -> QString { throw zel::tally::TallyError("refused"); });
  runner.check("Later", [] { return QStringLiteral("still runs"); });
  EXPECT_FALSE(runner.ok_all());
  const QStringList before_verdict = report_lines(report);
  EXPECT_EQ(before_verdict.last(), "PASS  Later: still runs (0.0s)");

  EXPECT_FALSE(runner.finish());
  // A failed check gives a FAIL line with type and message, then an indented line with the type
  // and the last line of the message. The two-line message of Parse therefore takes two lines
  // before its indented one, an empty message leaves the bare type there, and TallyError appears
  // as zel.TallyError.
  const QStringList expected = {
      "PASS  Quick: fine (0.0s)",
      "FAIL  Version: RuntimeError: bad version 26.11.9",
      "      RuntimeError: bad version 26.11.9",
      "FAIL  Empty: RuntimeError: ",
      "      RuntimeError",
      "FAIL  Parse: ValueError: first line",
      "last line",
      "      ValueError: last line",
      "FAIL  Tally: TallyError: refused",
      "      zel.TallyError: refused",
      "PASS  Later: still runs (0.0s)",
      "SELFTEST FAILED",
  };
  EXPECT_EQ(report_lines(report), expected);
}

TEST(SelftestRunner, AllPassedEndsWithThePassedVerdict) {
  QTemporaryDir dir;
  selftest::Runner runner(dir.filePath("r.txt"));
  runner.check("One", [] { return QStringLiteral("ok"); });
  EXPECT_TRUE(runner.finish());
  EXPECT_EQ(report_lines(dir.filePath("r.txt")).last(), "SELFTEST PASSED");
}

TEST(SelftestRunner, AReportThatCannotBeWrittenStopsTheRunAfterTheFirstCheck) {
  QTemporaryDir dir;
  // Three ways to be unwritable: the folder does not exist, the path is itself a folder, and the
  // path is empty. The check runs once before the writing fails, hence runs is 1.
  for (const QString& path : {dir.filePath("missing/r.txt"), dir.path(), QString()}) {
    selftest::Runner runner(path);
    int runs = 0;
    EXPECT_THROW(runner.check("One", [&] { ++runs; return QStringLiteral("ok"); }), zel::OSError);
    EXPECT_EQ(runs, 1);
  }
  try {
    // run() must let the error out instead of turning it into a failed check, since there is no
    // report to put it in.
    selftest::run(dir.filePath("missing/r.txt"));
    FAIL() << "an unwritable report passed";
  } catch (const zel::OSError& e) {
    // Most often the current folder is read-only: the message says what to do instead.
    EXPECT_EQ(e.message(), QStringLiteral("Cannot write the self-test report %1 - give a writable report path: "
                                          "korvane --selftest %2")
                               .arg(dir.filePath("missing/r.txt"), QDir(QDir::tempPath()).filePath("selftest.txt")));
  }
}

TEST(SelftestEnvironment, VersionAndTallyAddress) {
  EXPECT_EQ(selftest::version(), QStringLiteral("Korvane version %1 (source run)").arg(zel::version::VERSION));
  {
    // The address takes its port from this variable, and any port but 9000 fails the check: 9001
    // is named in the message together with the one required.
    EnvVar port("KORVANE_TALLY_PORT", "9001");
    try {
      selftest::tally();
      FAIL() << "port 9001 passed";
    } catch (const zel::RuntimeError& e) {
      EXPECT_EQ(e.message(), "Tally address is http://localhost:9001, the exe must use localhost:9000");
    }
  }
  EnvVar port("KORVANE_TALLY_PORT", "9000");
  EXPECT_EQ(selftest::tally(), "http://localhost:9000");
  EXPECT_TRUE(selftest::streams().startsWith("error output -> "));
}

TEST(SelftestEnvironment, ConfigCheckLoadsTheCustomersConfigurationAsTheAppDoes) {
  QTemporaryDir home;
  EnvVar korvane_home("KORVANE_HOME", home.path().toLocal8Bit());
  // A customer's copy edited after the last refresh (the marker holds another
  // digest) stays as it is, so the loader's own mending is what the check sees.
  const QByteArray edited = "pdf:\n  ocr: never\n  dpi: 200\nheader_aliases:\n  date: [Zzz]\n";
  touch(home.filePath("config.yaml"), edited);
  touch(home.filePath("config.shipped.sha256"), QByteArray(64, 'a'));
  // The file says ocr never, yet the detail ends with ocr auto: the loader mends the value as it
  // reads, and the bytes on disk stay as the customer left them.
  const QString detail = selftest::config_check();
  EXPECT_TRUE(detail.startsWith("shipped ")) << detail;
  EXPECT_TRUE(detail.endsWith("(ocr auto, dpi 200)")) << detail;
  EXPECT_EQ(zel::file_io::read_bytes(home.filePath("config.yaml")), edited) << "the customer's edit was replaced";
  const auto aliases = selftest::app_config()["header_aliases"]["date"];
  EXPECT_NE(std::find(aliases.begin(), aliases.end(), "Zzz"), aliases.end());

  // A customer's file the loader refuses fails the check with the loader's error.
  touch(home.filePath("config.yaml"), "- a list\n- not settings\n");
  EXPECT_TRUE(failure_of(selftest::config_check).contains("must be a map of settings")) << failure_of(selftest::config_check);

  // A setting that is not what it must be fails the check in the window's
  // words, and the other checks read on the built-in value.
  touch(home.filePath("config.yaml"), "tally:\n  max_reply_mb: lots\n");
  EXPECT_TRUE(failure_of(selftest::config_check)
                  .startsWith("The setting max_reply_mb under tally in config.yaml is \"lots\": it takes a whole number "
                              "of MB, 1 or more."))
      << failure_of(selftest::config_check);
  EXPECT_FALSE(failure_of(selftest::config_check).contains("invalid literal"));
  // config_check fails on the wrong value, but app_config() still answers with the built-in 512 so
  // that other checks can run.
  EXPECT_EQ(selftest::app_config()["tally"]["max_reply_mb"], 512);
}

TEST(SelftestEnvironment, ErrorOutputThatGoesNowhereFails) {
  // Flushed first, so that text still in the buffer is written before the descriptor is closed.
  std::fflush(stdout);
  const int saved = dup(fileno(stdout));
  ASSERT_GE(saved, 0);
  close(fileno(stdout));
  const QString message = failure_of(selftest::streams);
  // Standard output is put back before the EXPECT, which could not print a failure otherwise. dup2
  // gives the saved stream its old number again, and then the spare copy is closed.
  dup2(saved, fileno(stdout));
  close(saved);
  EXPECT_EQ(message, "error output goes nowhere - an error in a background job would crash the app");
}

TEST(SelftestReal, LineListKeepsHeadAndTailAroundAnEllipsis) {
  const zel::models::Statement twelve = statement_of(12);
  const QString all = selftest::_line_list(twelve);
  EXPECT_TRUE(all.startsWith("Lines: 01-04-2026 p1 Dr 10.00 Cr 0 Bal 990.00 OK | 02-04-2026")) << all;
  EXPECT_EQ(all.count(" | "), 11);
  EXPECT_FALSE(all.contains("..."));

  const QString cut = selftest::_line_list(statement_of(13));
  const QStringList entries = cut.mid(7).split(" | ");
  ASSERT_EQ(entries.size(), 13);
  EXPECT_EQ(entries[6], "...");
  EXPECT_TRUE(entries[5].startsWith("06-04-2026"));
  EXPECT_TRUE(entries[7].startsWith("08-04-2026"));
  EXPECT_TRUE(entries[12].startsWith("13-04-2026"));

  // bad_from 3 spoils the fourth and fifth lines, and the true asks for those alone; their
  // balances are 1000 - 40 and 1000 - 50.
  const QString bad = selftest::_line_list(statement_of(5, 3), true);
  EXPECT_EQ(bad, "Lines: 04-04-2026 p1 Dr 10.00 Cr 0 Bal 960.00 REVIEW | 05-04-2026 p1 Dr 10.00 Cr 0 Bal 950.00 REVIEW");
  EXPECT_EQ(selftest::_line_list(zel::models::Statement{}), "Lines: ");
}

TEST(SelftestReal, StatementsAreFoundAtAnyDepthInCaseBlindOrder) {
  QTemporaryDir dir;
  for (const char* name : {"b.pdf", "A.PDF", "sub/c.pdf", "notes.txt", "sub/deeper/a.Pdf", "sub/d.xlsx", "e.XLS",
                           "e.lines.csv", "f.csv", "f.expected.json"})
    touch(dir.filePath(name));
  // Extensions match in either case, and names ending in .lines.csv or .expected.json are
  // companions, not statements. The relative path is sorted as a whole, so "sub/d.xlsx" comes
  // before "sub/deeper", the dot sorting before the letter e.
  EXPECT_EQ(selftest::real_statements(dir.path()),
            (QStringList{"A.PDF", "b.pdf", "e.XLS", "f.csv", "sub/c.pdf", "sub/d.xlsx", "sub/deeper/a.Pdf"}));
  EXPECT_TRUE(selftest::real_statements(dir.filePath("none")).isEmpty());
}

namespace {

struct Totals {
  zel::Decimal debit, credit, closing;
  int lines = 0;
};

// The totals a generated statement page prints, from its true rows.
Totals totals_of(int rows) {
  Totals totals;
  for (const fixtures::StatementRow& row : fixtures::statement_rows(0, rows)) {
    const zel::Decimal amount = zel::Decimal::from_text(QString(row.amount).remove(u','));
    (row.deposit ? totals.credit : totals.debit) += amount;
    // Overwritten on each pass, so the balance of the last row remains as the closing one.
    totals.closing = zel::Decimal::from_text(QString(row.balance).remove(u','));
    ++totals.lines;
  }
  return totals;
}

}  // namespace

TEST(SelftestReal, GeneratedStatementsCheckAgainstTheirExpectedFigures) {
  const HomeAndFolder folders;
  const QTemporaryDir& dir = folders.dir;
  const int rows = 12;
  const Totals totals = totals_of(rows);
  QDir().mkpath(dir.filePath("sub"));
  fixtures::write_text_pdf(dir.filePath("right.pdf"), {fixtures::statement_page(0, rows)});
  fixtures::write_text_pdf(dir.filePath("sub/wrong.pdf"), {fixtures::statement_page(0, rows)});
  fixtures::write_text_pdf(dir.filePath("bare.pdf"), {fixtures::statement_page(0, rows)});
  // debit and closing go in as JSON strings, credit as a bare number; both forms have to be
  // accepted.
  const QString good = QStringLiteral(R"({"lines": %1, "debit": "%2", "credit": %3, "closing": "%4", "max_review": 0})")
                           .arg(rows)
                           .arg(totals.debit.to_string(), totals.credit.to_string(), totals.closing.to_string());
  touch(dir.filePath("right.expected.json"), good.toUtf8());
  // Figures that are absent are not compared, and a key the check does not know is passed over.
  touch(dir.filePath("sub/wrong.expected.json"), R"({"debit": "1000", "ignored": true})");

  EXPECT_EQ(selftest::one(dir.path(), "right.pdf"), QStringLiteral("%1 lines, none in review").arg(rows));
  EXPECT_EQ(selftest::one(dir.path(), "bare.pdf"), QStringLiteral("%1 lines, none in review").arg(rows));
  try {
    selftest::one(dir.path(), "sub/wrong.pdf");
    FAIL() << "a wrong total passed";
  } catch (const zel::RuntimeError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("total debit %1, the statement prints 1000").arg(totals.debit.to_string()));
  }

  // A count given as text is read as a number: "13" is compared with the 12 lines read.
  touch(dir.filePath("sub/wrong.expected.json"), R"({"lines": "13"})");
  try {
    selftest::one(dir.path(), "sub/wrong.pdf");
    FAIL() << "a wrong line count passed";
  } catch (const zel::RuntimeError& e) {
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("12 lines, the statement prints 13 (12 balance OK). Lines: ")))
        << e.message();
    EXPECT_FALSE(e.message().contains("NEFT")) << "narrations stay out of the report";
  }

  // A figure that is present but null, like a file that is not JSON, is an error in the
  // expectation itself, hence ValueError instead of the RuntimeError of a difference.
  touch(dir.filePath("sub/wrong.expected.json"), R"({"closing": null})");
  EXPECT_THROW(selftest::one(dir.path(), "sub/wrong.pdf"), zel::ValueError);
  touch(dir.filePath("sub/wrong.expected.json"), "{not json");
  EXPECT_THROW(selftest::one(dir.path(), "sub/wrong.pdf"), zel::ValueError);
}

namespace {

// The lines file of a generated statement page's true rows: date,debit,credit,balance,page.
QStringList printed_lines_of(int rows) {
  QStringList lines{"date,debit,credit,balance,page"};
  for (const fixtures::StatementRow& row : fixtures::statement_rows(0, rows)) {
    const QString amount = QString(row.amount).remove(u',');
    // Turns a row into the form of the lines file: dashes in the date, 0.00 in the unused amount
    // column, and page 1 for each, as the rows are printed on a single page.
    lines << QStringLiteral("%1,%2,%3,%4,1")
                 .arg(QString(row.date).replace(u'/', u'-'), row.deposit ? "0.00" : amount, row.deposit ? amount : "0.00",
                      QString(row.balance).remove(u','));
  }
  return lines;
}

// The message of the real check of one statement ("" when it passes).
QString real_failure(const QString& folder, const QString& relative) {
  return failure_of([&] { return selftest::one(folder, relative); });
}

}  // namespace

// With the statement's lines file beside it, every line read is compared with
// the line printed, and the first that differ are named by their position.
TEST(SelftestReal, EveryLineIsComparedWithTheLinesPrinted) {
  const HomeAndFolder folders;
  const QTemporaryDir& dir = folders.dir;
  const int rows = 12;
  fixtures::write_text_pdf(dir.filePath("s.pdf"), {fixtures::statement_page(0, rows)});
  const QStringList right = printed_lines_of(rows);
  // Generated lines: every third a deposit, the others withdrawals.
  const QStringList row3 = right[3].split(u','), row5 = right[5].split(u',');
  struct Case {
    const char* what;
    // Edits the lines file, starting from the right one; the PDF stays as it is, so a difference
    // comes from this change.
    std::function<void(QStringList&)> change;
    QString failure;  // "" when the check passes
  };
  const Case cases[] = {
      {"as printed", [](QStringList&) {}, ""},
      {"a date", [](QStringList& l) { l[3].replace(0, 10, "28-02-2024"); },
       "12 lines read; lines differ from the statement's (dates 1): line 3 (page 1): date " + row3[0] +
           ", printed 28-02-2024"},
      {"an amount",
       [](QStringList& l) {
         QStringList cells = l[5].split(u',');
         cells[1] = "1.00";
         l[5] = cells.join(u',');
       },
       "12 lines read; lines differ from the statement's (withdrawals 1): line 5 (page 1): withdrawal " + row5[1] +
           ", printed 1.00"},
      {"a line the statement does not print", [](QStringList& l) { l.removeAt(7); },
       "12 lines read; lines differ from the statement's (not on the statement 1): read line 7 (page 1) is not on "
       "the statement: "},
      {"a line not read", [](QStringList& l) { l << "28-02-2024,5.00,0.00,1.00,2"; },
       "12 lines read; lines differ from the statement's (not read 1): line 13 (page 2) not read: 28-02-2024 "
       "withdrawal 5.00 balance 1.00"},
      {"a deposit printed as a withdrawal below zero",
       [](QStringList& l) {
         QStringList cells = l[1].split(u',');
         cells.swapItemsAt(1, 2);
         cells[1].prepend(u'-');
         l[1] = cells.join(u',');
       },
       ""},
  };
  for (const Case& c : cases) {
    QStringList lines = right;
    c.change(lines);
    touch(dir.filePath("s.lines.csv"), lines.join(u'\n').toUtf8() + '\n');
    const QString failure = real_failure(dir.path(), "s.pdf");
    if (c.failure.isEmpty()) {
      EXPECT_EQ(failure, "") << c.what;
      EXPECT_EQ(selftest::one(dir.path(), "s.pdf"), "12 lines, none in review, every line as printed") << c.what;
    } else {
      EXPECT_TRUE(failure.startsWith(c.failure)) << c.what << ": " << failure;
    }
  }
  touch(dir.filePath("s.lines.csv"), "date,debit,credit,balance,page\nnot a date,1,2,3,1\n");
  EXPECT_THROW(selftest::one(dir.path(), "s.pdf"), zel::ValueError);
}

namespace {

// A bank's CSV download; its third line is left out of it when `without_third`.
QByteArray download(bool without_third, const QString& second_date = "03/04/2026") {
  // The opening balance is 1000.00 and each balance follows from the one before. Without the ATM
  // row (element 4, after the heading and the opening balance), 1400.00 plus 50.00 would make
  // 1450.00 but 1250.00 is printed, which is how the balances show that a line of 200.00 is
  // missing.
  QStringList rows{"Txn Date,Description,Debit,Credit,Balance", "01/04/2026,OPENING BALANCE,,,1000.00",
                   "02/04/2026,UPI/SWIGGY,100.00,,900.00",     second_date + ",NEFT CR,,500.00,1400.00",
                   "04/04/2026,ATM,200.00,,1200.00",             "05/04/2026,IMPS,,50.00,1250.00"};
  if (without_third) rows.removeAt(4);
  return rows.join(u'\n').toUtf8() + '\n';
}

}  // namespace

// A workbook kept a month to a sheet is checked as the window reads it: as
// one statement, every month's lines in turn.
TEST(SelftestReal, AWorkbookOfMonthlySheetsIsOneStatement) {
  const HomeAndFolder folders;
  const QTemporaryDir& dir = folders.dir;
  const QString book = fixtures::test_data(QStringLiteral("sheets/monthly_statement.xls"));
  ASSERT_TRUE(QFile::copy(book, dir.filePath("months.xls")));
  // The figures span all three months: 10000.00 before the first line, plus 24992.00, less
  // 20632.76, makes the closing 14359.24.
  touch(dir.filePath("months.expected.json"),
        R"({"lines": 11, "debit": "20632.76", "credit": "24992.00", "closing": "14359.24", "max_review": 0})");
  touch(dir.filePath("months.lines.csv"),
        "date,debit,credit,balance,page\n02-04-2024,4500.00,0.00,5500.00,7\n05-04-2024,0.00,12000.00,17500.00,9\n"
        "11-04-2024,1234.56,0.00,16265.44,10\n26-04-2024,2000.00,0.00,14265.44,11\n"
        "03-05-2024,7500.50,0.00,6764.94,7\n14-05-2024,0.00,9800.00,16564.94,9\n30-05-2024,17.70,0.00,16547.24,10\n"
        "04-06-2024,4500.00,0.00,12047.24,7\n18-06-2024,0.00,42.00,12089.24,9\n27-06-2024,0.00,3150.00,15239.24,10\n"
        "28-06-2024,880.00,0.00,14359.24,11\n");
  EXPECT_EQ(selftest::one(dir.path(), "months.xls"), "11 lines, none in review, every line as printed");
}

// Spreadsheets are real statements too; a placeholder the reading puts where
// the balances show a line missing is no line the statement prints; and a
// line in review for any reason counts against the lines allowed in review.
TEST(SelftestReal, SpreadsheetsPlaceholdersAndEveryReviewCount) {
  const HomeAndFolder folders;
  const QTemporaryDir& dir = folders.dir;
  const QByteArray lines = "date,debit,credit,balance,page\n02-04-2026,100.00,0.00,900.00,1\n"
                           "03-04-2026,0.00,500.00,1400.00,1\n04-04-2026,200.00,0.00,1200.00,1\n"
                           "05-04-2026,0.00,50.00,1250.00,1\n";
  touch(dir.filePath("bank.csv"), download(false));
  touch(dir.filePath("bank.lines.csv"), lines);
  touch(dir.filePath("bank.expected.json"), R"({"lines": 4, "closing": "1250.00", "max_review": 0})");
  EXPECT_EQ(selftest::real_statements(dir.path()), QStringList{"bank.csv"});
  EXPECT_EQ(selftest::one(dir.path(), "bank.csv"), "4 lines, none in review, every line as printed");

  touch(dir.filePath("bank.csv"), download(true));
  touch(dir.filePath("bank.lines.csv"), QByteArray(lines).replace("04-04-2026,200.00,0.00,1200.00,1\n", ""));
  EXPECT_TRUE(real_failure(dir.path(), "bank.csv")
                  .startsWith("4 lines read; lines differ from the statement's (missing-line placeholders 1): read "
                              "line 3 (page 5) is not on the statement (a missing-line placeholder): "))
      << real_failure(dir.path(), "bank.csv");

  // A download printed newest first is read oldest first; its lines are still
  // compared, each named by its printed place.
  touch(dir.filePath("bank.csv"), "Txn Date,Description,Debit,Credit,Balance\n05/04/2026,IMPS,,50.00,1250.00\n"
                                  "04/04/2026,ATM,200.00,,1200.00\n03/04/2026,NEFT CR,,500.00,1400.00\n"
                                  "02/04/2026,UPI/SWIGGY,100.00,,900.00\n");
  touch(dir.filePath("bank.lines.csv"), "date,debit,credit,balance,page\n06-04-2026,0.00,50.00,1250.00,1\n"
                                        "04-04-2026,200.00,0.00,1200.00,1\n03-04-2026,0.00,500.00,1400.00,1\n"
                                        "02-04-2026,100.00,0.00,900.00,1\n");
  EXPECT_EQ(real_failure(dir.path(), "bank.csv"),
            "4 lines read; lines differ from the statement's taken in reverse, as the reading holds them (dates 1): "
            "line 1 (page 1): date 05-04-2026, printed 06-04-2026");

  // A date a month out of the statement's order, its balance right and printed so.
  touch(dir.filePath("bank.csv"), download(false, "03/05/2026"));
  // The lines file carries the odd date too, so the comparison finds nothing. What fails is
  // max_review 0 in the expected figures still in place from above: one line is in review because
  // of its order.
  touch(dir.filePath("bank.lines.csv"), QByteArray(lines).replace("03-04-2026", "03-05-2026"));
  EXPECT_TRUE(
      real_failure(dir.path(), "bank.csv").startsWith("1 lines in review (allowed 0; order 1). Lines: 03-05-2026"))
      << real_failure(dir.path(), "bank.csv");
}

// A statement that leaves a page unread fails, the report naming the page
// and each figure the statement prints: the page may hold lines the expected
// figures beside it do not know of.
TEST(SelftestReal, AStatementThatLeavesAPageUnreadFails) {
  const HomeAndFolder folders;
  const QTemporaryDir& dir = folders.dir;
  const QStringList below = {QStringLiteral("Closing Balance as on 30/04/2024 13,500.00")};
  // Page one is complete in itself: 10,000.00 + 5,000.00 - 1,500.00 is the printed closing
  // 13,500.00. Both figures therefore agree, and the check fails because page two gave no lines;
  // the opening balance row is not counted among the 2 lines.
  fixtures::write_text_pdf(dir.filePath("printed.pdf"),
                           {fixtures::plain_statement_page({{"01/04/2024", "OPENING BALANCE", "", "", "10,000.00"},
                                                            {"02/04/2024", "NEFT ACME TRADERS", "", "5,000.00", "15,000.00"},
                                                            {"05/04/2024", "ATM CASH", "1,500.00", "", "13,500.00"}},
                                                           below),
                            fixtures::glyph_numbers_page(fixtures::statement_page(1, 10))});
  try {
    FAIL() << "a statement with a page unread passed: " << selftest::one(dir.path(), "printed.pdf").toStdString();
  } catch (const zel::RuntimeError& e) {
    EXPECT_EQ(e.message(), QStringLiteral("2 lines, and 1 page(s) that print something gave none; pages not "
                                          "accounted for: 2; printed opening 10,000.00 agrees, closing 13,500.00 "
                                          "agrees"));
  }
}

namespace {

// A folder standing for the system's search path, holding the stand-in engine
// as "tesseract" (each test its own, as the engine's version is asked once per path).
struct SystemEngine {
  QTemporaryDir path;
  QString engine = path.filePath("tesseract");
  SystemEngine() { QFile::copy(fixtures::fake_tesseract(), engine); }
};

}  // namespace

TEST(SelftestReading, EngineCheckFailsWithWhatIsWrongAndTheFix) {
  QTemporaryDir nothing;
  {
    // With only an empty folder on the search path, the check must answer with the reader's own
    // message for a missing engine.
    EnvVar path("PATH", nothing.path().toLocal8Bit());
    EXPECT_EQ(failure_of(selftest::tesseract), zel::extractor::engine_missing_message());
  }

  SystemEngine installed;
  // First on the search path, before any engine the system has.
  EnvVar path("PATH", installed.path.path().toLocal8Bit() + ':' + qgetenv("PATH"));
  {
    EnvVar prefix("TESSDATA_PREFIX", "/nonexistent-korvane");
    const QString message = failure_of(selftest::tesseract);
    EXPECT_TRUE(message.startsWith("eng.traineddata missing in /nonexistent-korvane")) << message;
    if (!zel::winproc::ON_WINDOWS) {
      EXPECT_TRUE(message.contains("TESSDATA_PREFIX names that folder")) << message;
    }
  }
  {
    EnvVar prefix("TESSDATA_PREFIX", QByteArray());  // the engine's own default: "tessdata" beside it, empty
    const QString message = failure_of(selftest::tesseract);
    EXPECT_TRUE(message.startsWith("eng.traineddata missing in " + installed.path.filePath("tessdata"))) << message;
    if (!zel::winproc::ON_WINDOWS) {
      EXPECT_TRUE(message.endsWith("sudo apt install tesseract-ocr-eng")) << message;
    }
  }
  QTemporaryDir data;
  // An empty file will do: the check asks whether the language data is there, not what is in it.
  touch(data.filePath("eng.traineddata"));
  EnvVar prefix("TESSDATA_PREFIX", data.path().toLocal8Bit());
  EXPECT_EQ(selftest::tesseract(),
            QStringLiteral("%1 version (5, 3) tessdata %2").arg(installed.engine, data.path()));

  SystemEngine old;
  EnvVar old_path("PATH", old.path.path().toLocal8Bit() + ':' + qgetenv("PATH"));
  EnvVar version("FAKE_TESS_VERSION", "tesseract 4.1.1");
  EXPECT_EQ(failure_of(selftest::tesseract), "Tesseract (4, 1) is too old (needs 5)");
}

TEST(SelftestReading, RenderReportsThePageItDrewAndFailsOnABlankOne) {
  QTemporaryDir dir;
  const QString printed = dir.filePath("printed.pdf");
  fixtures::write_text_pdf(printed, {fixtures::statement_page(0, 5)});
  const QString detail = selftest::render(printed);
  EXPECT_TRUE(detail.startsWith("Qt Pdf (PDFium) ")) << detail;
  EXPECT_TRUE(detail.contains(" page 595x842, ")) << detail;
  EXPECT_TRUE(detail.endsWith("% inked")) << detail;

  const QString blank = dir.filePath("blank.pdf");
  // A PDF whose page has nothing on it: the page can be drawn, so only the look for ink can catch
  // it.
  fixtures::write_text_pdf(blank, {fixtures::Page{}});
  EXPECT_TRUE(failure_of([&] { return selftest::render(blank); }).startsWith("page 1 of " + blank + " rendered blank"))
      << failure_of([&] { return selftest::render(blank); });
  EXPECT_FALSE(failure_of([&] { return selftest::render(dir.filePath("missing.pdf")); }).isEmpty());
}

TEST(SelftestReading, RenderFailsWhereThePdfCheckProgramCannotRun) {
  QTemporaryDir dir;
  const QString printed = dir.filePath("printed.pdf");
  fixtures::write_text_pdf(printed, {fixtures::statement_page(0, 5)});
  const test_support::ProbeStandIn absent("");
  // Names a program that cannot be started, so the failure is about the check program and not a
  // verdict on the PDF.
  const test_support::ProbeNamed named(absent.folder() + "/absent");
  const QString failure = failure_of([&] { return selftest::render(printed); });
  EXPECT_TRUE(failure.startsWith("Korvane could not check this PDF before opening it: its PDF check program could "
                                 "not be started"))
      << failure;
}

TEST(SelftestReading, ReadFailsBelowItsMinimum) {
  const HomeAndFolder folders;
  const QTemporaryDir& dir = folders.dir;
  const QString pdf = dir.filePath("twelve.pdf");
  fixtures::write_text_pdf(pdf, {fixtures::statement_page(0, 12)});
  // read() returns the check instead of running it, hence the second pair of brackets. The 12
  // lines meet a minimum of 10 and fall short of 13.
  EXPECT_EQ(selftest::read(pdf, 10)(), "12 lines, 12 balance OK, OCR pages []");
  EXPECT_TRUE(failure_of(selftest::read(pdf, 13)).startsWith("only 12 lines (12 balance OK), expected 13. Notes: "))
      << failure_of(selftest::read(pdf, 13));
}

TEST(SelftestReading, SheetReadsTheCsvAndAWorkbookItWroteBack) {
  QTemporaryDir home;
  EnvVar korvane_home("KORVANE_HOME", home.path().toLocal8Bit());
  QTemporaryDir temp;
  {
    // Temporary files go to a folder of the test's own, so that anything the check leaves behind,
    // hidden files included, can be seen.
    EnvVar tmp("TMPDIR", temp.path().toLocal8Bit());
    const QString detail = selftest::sheet();
    EXPECT_TRUE(detail.startsWith("CSV 2 lines, libxlsxwriter ")) << detail;
    EXPECT_TRUE(detail.endsWith(" workbook read back: 2 lines OK")) << detail;
    // What the check wrote to read back goes with it.
    EXPECT_TRUE(QDir(temp.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ');
  }
  // No temporary folder to write into: the check fails rather than pass unread.
  touch(temp.filePath("a-file"));
  // TMPDIR now names a plain file, in which no folder can be made.
  EnvVar tmp("TMPDIR", temp.filePath("a-file").toLocal8Bit());
  EXPECT_TRUE(failure_of(selftest::sheet).startsWith("Cannot make a temporary folder")) << failure_of(selftest::sheet);
}
