/*
 * Runs the program from application object to exit code, each stage relying on the one before.
 * start_window settles the data folder, opens the crash log and diagnostics, asks for the sign-in
 * and builds the window; without a window, window_program skips the event loop and returns the
 * exit code at once. Diagnostics start before the sign-in so that a cancelled login or a failed
 * window is still recorded as the reason the session ended.
 */
#include "app/main/startup.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QScreen>

#include "app/diag/diag.h"
#include "app/login/sign_in_dialog.h"
#include "app/login/users.h"
#include "app/main/app_object.h"
#include "app/installation/deployment.h"
#include "app/installation/paths.h"
#include "app/services/crash_log.h"
#include "app/services/prompts.h"
#include "app/services/settings_file.h"
#include "zel/system/file_io.h"
#include "zel/system/version.h"

namespace app::main {

namespace {

// How long the end of the program waits for jobs still running.
constexpr int JOBS_WAIT_MS = 3000;

QString screen_text() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const QSize size = screen->size();
  return QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height());
}

// An empty address becomes nullopt, so diagnostics are given either an address or none at all.
std::optional<QString> server() {
  const QString value = deployment::support_server();
  return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

// The platforms that draw into memory keep no stack of windows to raise a
// window in; asking them to only prints a warning.
bool headless_platform() {
  const QString name = QGuiApplication::platformName();
  return name == u"offscreen" || name == u"minimal";
}

void end_session(const QString& reason) {
  diag::Fields fields = diag::Fields::object();
  fields["reason"] = reason.toStdString();
  diag::get()->end_session(fields);
}

// True when the user signed in and may go on.
bool sign_in(const QString& data_folder) {
  login::Users users(data_folder, deployment::machine_id(), deployment::public_key_hex(),
                     deployment::support_server(), deployment::contact_hint());
  // There is no parent widget to pass: the main window is not built until the sign-in has
  // succeeded.
  return login::ask_login(users, nullptr);
}

void write_failure_block(const QString& data_folder, const QString& trace) {
  try {
    zel::file_io::append_whole(
        QDir(data_folder).filePath(QStringLiteral("crash.log")),
        (QStringLiteral("\n==== ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
         QStringLiteral("  MAIN WINDOW DID NOT OPEN\n") + trace + QStringLiteral("\n"))
            .toUtf8());
  } catch (const zel::Error&) {
    // The message box still tells what happened.
  }
}

// The trace is written and the session ended before the message appears, so neither depends on the
// user answering it. A zel::Error while writing is swallowed, and the message is shown all the
// same.
int window_failed(const QString& data_folder, std::exception_ptr error) {
  const QString type = services::error_type(error);
  write_failure_block(data_folder, services::error_trace(error));
  end_session(QStringLiteral("main window failed: ") + type);
  const QString message = services::error_message(error);
  services::prompts().message(
      nullptr, {.icon = QMessageBox::Critical,
                .title = QStringLiteral("Korvane could not start"),
                .text = QStringLiteral("Korvane could not open its window on this computer.\n\n") + type +
                        QStringLiteral(": ") + message + QStringLiteral("\n\nThe details are saved in:\n") +
                        QDir(data_folder).filePath(QStringLiteral("crash.log")) +
                        (deployment::support_reach().isEmpty()
                             ? QStringLiteral("\n\nKeep that file for Korvane's support.")
                             : QStringLiteral("\n\nPlease send that file to ") + deployment::support_reach() +
                                   QStringLiteral(".")),
                .buttons = QMessageBox::Ok});
  return 1;
}

}  // namespace

Started start_window(const QStringList& args) {
  // Has to come first: Qt needs its application object before the screen can be asked for its size
  // or a dialog shown.
  make_app(args);
  const QString data_folder = paths::settle_data_dir();
  services::open_crash_log(data_folder);
  // The level is read from the settings file by path, as the main window has not been built yet.
  const QString level = services::peek_setting(paths::settings_path(), "diag_level", QStringLiteral("standard"));
  diag::setup(QDir(data_folder).filePath(QStringLiteral("diag")).toStdString(),
              QString::fromUtf8(zel::version::VERSION), level, server(),
              [] { return diag::Identity{deployment::installation_id(), {}, {}}; });
  diag::Fields start = diag::Fields::object();
  start["screen"] = screen_text().toStdString();
  diag::get()->start_session(start);

  if (!sign_in(data_folder)) {
    end_session(QStringLiteral("login cancelled"));
    return {nullptr, 0};
  }

  try {
    auto window = std::make_unique<MainWindow>();
    window->showMaximized();
    if (!headless_platform()) window->raise();
    window->activateWindow();
    return {std::move(window), 0};
  } catch (...) {
    // If building or showing the window throws, unwinding destroys it before this handler runs, so
    // the failure message appears without a half-built window behind it.
    return {nullptr, window_failed(data_folder, std::current_exception())};
  }
}

int finish_window(std::unique_ptr<MainWindow> window, int loop_code) {
  // The window is destroyed before the wait begins. If jobs outlast the 3000 ms, the wait gives up
  // and their number goes to the crash log; diagnostics close last, and the event loop's code is
  // passed through unchanged.
  window.reset();
  if (const int still = services::JobRunner::wait_for_running(JOBS_WAIT_MS))
    services::crash_log_write(QStringLiteral("%1 background job(s) still running at exit").arg(still));
  diag::get()->close();
  return loop_code;
}

int window_program(const QStringList& args) {
  Started started = start_window(args);
  if (!started.window) return started.exit_code;
  const int code = QApplication::exec();
  return finish_window(std::move(started.window), code);
}

}  // namespace app::main
