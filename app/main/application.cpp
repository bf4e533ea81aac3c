/*
 * Turns an exception that escapes a Qt event handler into a log entry and a message box, so that
 * it does not travel on into Qt's event loop. notify catches and logs it; tell_user shows the box.
 */
#include "app/main/application.h"

#include <QTimer>

#include "app/services/crash_log.h"
#include "app/services/prompts.h"

namespace app::main {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    services::log_unhandled(QStringLiteral("event handler"), error);
    tell_user(services::error_summary(error));
    return false;
  }
}

void Application::tell_user(const QString& summary) {
  // One message at a time: a handler that fails on every repaint must not
  // stack up boxes.
  if (telling_) return;
  telling_ = true;
  // The zero timer shows the box from the event loop, after the failed handler has unwound.
  // telling_ falls only once warning() has returned.
  QTimer::singleShot(0, this, [this, summary] {
    services::prompts().warning(nullptr, QStringLiteral("Korvane"),
                      QStringLiteral("Something went wrong (%1).\n\nKorvane goes on working. The details are in "
                                     "crash.log in the data folder; please send it to Marrowfinch support.")
                          .arg(summary));
    telling_ = false;
  });
}

}  // namespace app::main
