#pragma once
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

// The statements the user worked on: each client's "recent" list (the
// settings' own list while no client is current), newest first, one record
// per file. These functions change the settings map only; callers save it.
namespace app::workspace {

using Record = nlohmann::ordered_json;

// Statement file suffixes the window opens.
extern const QStringList SUPPORTED;
// The open dialog's filter.
extern const QString OPEN_FILTER;

// Whether the path's suffix, in any case, is a statement file's.
bool supported(const QString& path);

// The path with doubled separators, "." and ".." segments resolved and the
// platform's separators; letter case and relativeness kept.
QString normal_path(const QString& path);

// The key by which two ways of writing one path name the same file.
QString same_file(const QString& path);

// Records that the file was opened now, with its progress and the further
// values that are not empty, first in the current holder's list (30 kept).
void note_recent(nlohmann::ordered_json& settings, const QString& path, long long lines, long long done,
                 const std::vector<std::pair<QString, QString>>& extra = {});

// Every remembered statement once, newest first, each a copy with "client"
// (the client's name, "(no client)" for the shared list) and "cid" added.
std::vector<Record> history(nlohmann::ordered_json& settings);

// (label, status key) of a remembered statement.
std::pair<QString, QString> state(const Record& record);

}  // namespace app::workspace
