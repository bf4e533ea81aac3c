#pragma once
#include <QString>
#include <exception>

// "crash.log" in the data folder: the plain-text trail a person who helps the
// user reads when the window closed by itself. It holds start and exit lines,
// errors nobody caught, the toolkit's critical messages and native fault
// reports — short reasons only, never statement text or Tally replies.
namespace app::services {

// Opens the log for the rest of the process: start line, native fault handler,
// uncaught-error and toolkit-message handlers, and the "closed normally" line
// at an orderly exit. Never fails: without a writable file nothing is set up.
void open_crash_log(const QString& data_folder);

// One timed line ("HH:MM:SS text"), written whole and flushed; from any thread.
// Does nothing while no log is open.
void crash_log_write(const QString& text);

// The error's type name and message, the message cut to its first line and
// 200 characters: what the logs and the user see of an error.
QString error_summary(std::exception_ptr error);
// The error's whole message, as it was raised.
QString error_message(std::exception_ptr error);
// The type name alone ("TallyError", "std::bad_alloc", ...).
QString error_type(std::exception_ptr error);
// The summary followed by the calls that led here, as far as the platform
// shows them.
QString error_trace(std::exception_ptr error);

// Records an error that escaped an event handler or a job's callback: an
// "UNHANDLED ERROR" entry here and an error record in diagnostics.
void log_unhandled(const QString& where, std::exception_ptr error);

// The path of the open log (empty when none is open).
QString crash_log_path();

}  // namespace app::services
