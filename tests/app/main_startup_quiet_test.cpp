// A first start on a clean data folder says nothing: no Qt warning and no
// line on the error stream from the application object's set-up through the
// sign-in, the window, its deferred start (Tally connected) and the end.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <unistd.h>

#include "app/main/startup.h"
#include "app/services/crash_log.h"
#include "tests/support/qt_print.h"
#include "tests/support/window_fixture.h"

namespace {

QStringList heard;
QtMessageHandler passed_on = nullptr;

void listen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtDebugMsg && type != QtInfoMsg) heard << message;
  if (passed_on) passed_on(type, context, message);
}

// What the process writes to its error stream while it is held.
class StderrHeld {
 public:
  explicit StderrHeld(const QString& path) : path_(path) {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    std::FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    dup2(fileno(f), STDERR_FILENO);
    std::fclose(f);
  }
  QByteArray release() {
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    QFile f(path_);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

 private:
  QString path_;
  int saved_ = -1;
};

}  // namespace

TEST_F(WindowTest, AFirstStartOnACleanDataFolderPrintsNoWarning) {
  // The crash log takes Qt's messages once open; opened first, the start
  // keeps it and this test hears every message before it is passed on.
  app::services::open_crash_log(home);
  passed_on = qInstallMessageHandler(listen);
  StderrHeld err(tmp.filePath("stderr.txt"));

  prompts.then([](QDialog* d) {
    EXPECT_NE(d, nullptr);
    return int(QDialog::Accepted);
  });
  auto started = app::main::start_window();
  ASSERT_NE(started.window, nullptr);
  clock.advance(50);
  QCoreApplication::processEvents();
  EXPECT_EQ(app::main::finish_window(std::move(started.window), 0), 0);

  const QByteArray printed = err.release();
  qInstallMessageHandler(passed_on);
  EXPECT_TRUE(heard.isEmpty()) << heard.join(u'\n');
  EXPECT_TRUE(printed.isEmpty()) << printed.toStdString();
}
