/*
 * Exercises the crash log from opening to error reports: toolkit messages are sent through Qt's
 * own logging calls, an exception is thrown from a posted event, and the log is then read back
 * from disk. The log is opened once, before the first test, and its text accumulates, so checks
 * look for wording unique to their own test, and the absence checks cover the whole run. The
 * naming of errors is tested directly on exception pointers, without touching the log.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "app/services/crash_log.h"
#include "tests/support/scripted_prompts.h"
#include "zel/errors.h"

namespace {

// One log per process, as in the program: every test here reads the same file.
QString log_text() {
  QFile file(app::services::crash_log_path());
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QString::fromUtf8(file.readAll());
}

struct CrashLog : ::testing::Test {
  // GoogleTest calls this once, before the suite's first test. The folder is static because a
  // plain local would be deleted on return, taking the log away before a test could read it.
  static void SetUpTestSuite() {
    static QTemporaryDir folder;
    app::services::open_crash_log(folder.path());
  }
};

TEST_F(CrashLog, StartsWithAStartLineAfterAnEmptyLine) {
  ASSERT_FALSE(app::services::crash_log_path().isEmpty());
  const QString text = log_text();
  EXPECT_TRUE(text.startsWith("\n--- Korvane ")) << text.left(80).toStdString();
  // The text opens with a line break, so section 0 is empty and section 1 is the start line.
  EXPECT_TRUE(text.section('\n', 1, 1).contains(" started ")) << text.left(80).toStdString();
}

TEST_F(CrashLog, ToolkitMessagesOnlyWhenCriticalOrAboutDeletionOrAbort) {
  qWarning("plain warning %d", 1);
  qWarning("QObject was deleted while in use");
  // The match on abort heeds case: this lower-case wording stays out of the log.
  qWarning("only abort in lower case");
  qCritical("critical trouble");
  const QString text = log_text();
  EXPECT_FALSE(text.contains("plain warning"));
  EXPECT_FALSE(text.contains("only abort"));
  EXPECT_TRUE(text.contains("QT QtWarningMsg: QObject was deleted while in use ("));
  EXPECT_TRUE(text.contains("QT QtCriticalMsg: critical trouble ("));
}

class Throwing : public QObject {
 public:
  int handled = 0;
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw zel::ValueError("the amount \"12,34\nsecond line\" is not a number");
    if (e->type() == QEvent::User + 1) ++handled;
    return QObject::event(e);
  }
};

// An error escaping an event handler is logged, the user told briefly, and the
// program goes on handling events.
TEST_F(CrashLog, AnErrorInAnEventHandlerIsLoggedAndTheProgramGoesOn) {
  ScriptedPrompts prompts;
  // The answer is queued before the events run, so the notice raised by the error finds its reply
  // waiting.
  prompts.then(QMessageBox::Ok);
  Throwing target;
  QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
  // This second event follows the throwing one in the queue; its count shows that delivery
  // survived the error.
  QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(target.handled, 1);
  ASSERT_EQ(prompts.seen().size(), 1u);
  EXPECT_EQ(prompts.seen()[0].title, "Korvane");
  EXPECT_TRUE(prompts.seen()[0].text.contains("ValueError: the amount \"12,34")) << prompts.seen()[0].text.toStdString();
  const QString text = log_text();
  EXPECT_TRUE(text.contains("UNHANDLED ERROR (event handler)\nValueError: the amount \"12,34"));
  // Short reasons only: the message's further lines (where a reply or a
  // narration could stand) are not written.
  EXPECT_FALSE(text.contains("second line"));
}

TEST_F(CrashLog, ErrorsAreNamedByTheirKind) {
  const auto of = [](auto e) { return std::make_exception_ptr(e); };
  EXPECT_EQ(app::services::error_type(of(zel::ValueError("x"))), "ValueError");
  EXPECT_EQ(app::services::error_type(of(std::bad_alloc())), "std::bad_alloc");
  // The prefix has 20 characters, so a 300-character reason comes out as 221 in all: 20 + 201.
  EXPECT_EQ(app::services::error_summary(of(std::runtime_error(std::string(300, 'a')))).size(),
            QString("std::runtime_error: ").size() + 201);
}

}  // namespace
