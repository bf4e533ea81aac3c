#pragma once
#include <QString>
#include <QStringList>
#include <cstdio>

#include "zel/system/version.h"

// Where the program keeps its working files and finds what was installed with
// it. Nothing is remembered: every call reads the environment and the marker
// files afresh.
namespace app::paths {

// True in the delivered build, false in a run from the source folder.
inline const bool FROZEN = zel::version::is_built();

// The program folder: the running program's own folder in the delivered
// build, the source root in a development run.
QString app_dir();

// A shipped file: `parts` joined below the shipped-files root (need not exist).
QString resource(const QStringList& parts);

// The data folder, created with its missing parents for the user alone;
// OSError when it cannot be.
QString data_dir();

// The data folder made ready at start: a folder of its own and the program's
// folders in it become the user's alone (where the user owns them), and the
// temporaries that saves killed part-way left there are removed. Returns it.
QString settle_data_dir();

// The folder of the locks that every user and data folder of this computer
// shares (the posting locks): KORVANE_LOCKS when set, else the computer's
// shared program data ("korvane-locks" in /tmp on Linux). Not created here.
QString computer_locks_dir();
// Removes what killed saves left in the reports' folder `folder` and in the
// run folders in it (a save still running keeps its own); returns how many.
int clear_report_temporaries(const QString& folder);

// The "config.yaml" that came with this version of the program.
QString shipped_config();

// The customer's "config.yaml" in the data folder, first brought in step with
// the shipped one (see sync_config).
QString config_path();

// data folder / "app_settings.json" (the file itself is not touched).
QString settings_path();

// The default output folder, created with its missing parents.
QString default_output();

// Deletes the data folder's "ocr_cache" and returns how many saved readings
// (".json" files) it held. Never fails because of a deletion.
int clear_ocr_cache();

// After a version change: clears the OCR cache, refreshes the customer's
// configuration and stores `version`. Returns the version that ran before
// ("" on a first run or when nothing changed).
QString upgrade_data_dir(const QString& version);

// Sends a missing standard output or error stream to the data folder's
// "crash.log" (or the null device). Returns where the streams now go, or ""
// when both exist.
QString ensure_std_streams();

// Whether the process has the standard stream (stdout or stderr).
bool has_std_stream(FILE* stream);

// Where error output goes: the file it was sent to (the crash log or the null
// device after a redirect, a terminal), or "console" when it has no path.
QString error_output_name();

// Text files the program writes end their lines the platform's way.
#ifdef Q_OS_WIN
inline constexpr const char* LINE_END = "\r\n";
#else
inline constexpr const char* LINE_END = "\n";
#endif

// What decides the data folder.
struct Layout {
  QString korvane_home;  // KORVANE_HOME
  bool frozen = false;
  QString program_dir;
  bool portable = false;  // "portable.txt" in the program folder
  QString appdata;        // APPDATA (Windows only)
  QString home;           // the user's home folder
};

// The layout of this run, read from the environment and the program folder.
Layout current_layout();

// The data folder for `layout`, not yet created.
QString pick_data_dir(const Layout& layout);

// Brings `data_folder`/"config.yaml" in step with the shipped file `shipped`
// and returns its path: an unedited (or marker-less) customer file is backed
// up as "config.yaml.before-YYYYMMDD" and replaced; an edited one stays.
// "config.shipped.sha256" remembers the digest of the installed shipped file.
QString sync_config(const QString& shipped, const QString& data_folder);

}  // namespace app::paths
