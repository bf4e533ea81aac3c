#pragma once
// The process's start: prepares the GUI toolkit's plug-in folders, the standard
// streams and windowless child processes, then runs the self-test or the
// window program.
#include <QString>
#include <QStringList>
#include <optional>

namespace app::entry {

// What the command line asks for.
struct Args {
  bool selftest = false;
  QString report;  // the self-test report path
  QString real;    // the real-statements folder ("" for none)
  bool usage_error = false;  // "--real" without its folder
  bool help = false;         // "--help" or "-h"
  QString unknown;           // the first option the program does not know
};

Args parse_args(const QStringList& arguments);

// What "korvane --help" prints.
QString usage();

// The folder of the GUI toolkit inside the program folder.
inline constexpr const char* TOOLKIT_FOLDER = "qt";

// Sets QT_PLUGIN_PATH and QT_QPA_PLATFORM_PLUGIN_PATH (each only when absent)
// from the first plug-in folder below program_dir that holds "platforms";
// returns that folder, or nothing.
std::optional<QString> set_plugin_paths(const QString& program_dir);

// The whole start-up; returns the process's exit code.
int main(int argc, char** argv);

}  // namespace app::entry
