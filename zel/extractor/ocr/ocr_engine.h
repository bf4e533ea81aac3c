#pragma once
// Finding the Tesseract engine, its language data and version, and running it
// single-threaded at low priority.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "zel/system/winproc.h"

namespace zel::extractor {

using EngineVersion = std::pair<int, int>;

// The Windows program brings its own engine; elsewhere the system's packages do.
inline const QString OLD_TESSERACT =
    winproc::ON_WINDOWS
        ? QStringLiteral("This PC uses an old Tesseract OCR ({v}). Scanned statements are read less accurately and "
                         "more slowly. Install Tesseract 5 (64-bit) or reinstall Korvane, which brings its own.")
        : QStringLiteral("This PC uses an old Tesseract OCR ({v}). Scanned statements are read less accurately and "
                         "more slowly. Install Tesseract 5: sudo apt install tesseract-ocr tesseract-ocr-eng");

// OLD_TESSERACT for an engine older than 4, with {v} as major.minor (two
// minor digits); absent for a newer or unknown engine.
std::optional<QString> old_tesseract_warning(const std::optional<EngineVersion>& version);

// A generous limit for one engine run: a hung engine must not hang the reader.
constexpr int ENGINE_TIME_LIMIT_MS = 10 * 60 * 1000;

// The engine executable every engine run starts ("tesseract" until a search
// finds one).
QString engine_cmd();
void set_engine_cmd(const QString& cmd);

// What a user of this system does to get the engine (for messages), and the
// message for an engine found nowhere.
QString engine_install_hint();
QString engine_missing_message();

// Candidate engine paths tried in order when no path is configured: the
// "tesseract" folder beside the program and beside the core's folder, then
// the standard installation places (Program Files on Windows, the search path
// elsewhere).
QStringList _tesseract_candidates();
std::optional<QString> _find_tesseract(const std::optional<QString>& tesseract_cmd);
void _own_tessdata(const std::optional<QString>& cmd);
void _low_priority_tesseract();
std::optional<EngineVersion> tesseract_version(const std::optional<QString>& tesseract_cmd = std::nullopt);
// The version of one engine path or name, asked once per process.
std::optional<EngineVersion> _engine_version(const QString& cmd);
// Reads "tesseract v5.3.0.20221214" and the like; absent below 3.05.
std::optional<EngineVersion> _parse_engine_version(const QString& output);

// Accepts only Tesseract language names such as "eng" or "eng+hin"; throws
// ValueError for anything else, before it reaches a file name or an argument.
QString _checked_lang(const QString& lang);

// The language-data folder an engine reads and the languages in it, as the
// engine itself reports them (its --list-langs answer, which follows
// TESSDATA_PREFIX); absent when the engine gives no such answer.
struct LanguageData {
  QString folder;
  QStringList languages;
};
std::optional<LanguageData> engine_language_data(const QString& cmd);
// Reads 'List of available languages in "/usr/share/tessdata/" (2):' and the
// language names that follow it.
std::optional<LanguageData> _parse_language_list(const QString& output);

// Runs the engine cmd with args through the standard launcher, with the
// engine runner's creation flags and time limit; stopped once abandoned is set.
winproc::RunResult _run_engine(const QString& cmd, const QStringList& args,
                               const std::atomic<bool>* abandoned = nullptr);

// The same run started before its input is ready: input is asked for what
// the engine reads on its standard input once the engine has started, and
// may wait for it; none stops the engine (see Launcher::start_and_feed).
winproc::RunResult _run_engine_fed(const QString& cmd, const QStringList& args,
                                   const std::function<std::optional<QByteArray>()>& input);

}  // namespace zel::extractor
