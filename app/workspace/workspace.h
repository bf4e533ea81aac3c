#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
#include <vector>

// Client workspaces: each client the user works for has an entry in the
// settings' "clients" map (name, Tally company, statements folder, recent
// statements, bank ledger) and a folder of its own in the data folder for its
// learned rules. Every function works on the window's settings map in place
// and none writes the settings file: the caller saves it.
namespace app::workspace {

using Json = nlohmann::ordered_json;

// The statement-file suffixes the program accepts.
inline const QStringList SUPPORTED = {QStringLiteral(".pdf"), QStringLiteral(".xlsx"), QStringLiteral(".xlsm"),
                                      QStringLiteral(".xls"), QStringLiteral(".csv"),  QStringLiteral(".txt")};
// The open-statement dialog's name filters.
inline const QString OPEN_FILTER = QStringLiteral(
    "Bank statements (*.pdf *.xlsx *.xls *.csv);;PDF (*.pdf);;Excel (*.xlsx *.xls);;CSV (*.csv *.txt)");

// One client of the settings' "clients" map, copied out.
struct ClientEntry {
  QString id;
  QString name;  // the display name: the entry's "name", else the id
  QString company;
  QString folder;  // the client's statements folder; empty when none was given
  QString bank_ledger;
};

// The "clients" map itself (not a copy); an empty map is stored first when
// the settings have none, or hold something else there.
Json& clients(Json& settings);

// Whether `id` looks like an id this program makes (lower-case letters,
// digits and hyphens, bounded length). Only such ids ever name a folder; a
// hand-edited settings file cannot point one elsewhere.
bool valid_id(const QString& id);

// The settings' "client" when it is a valid id that names a client, else "".
QString current_id(Json& settings);
// The current client's stored entry (changes through it change the
// settings), or nullptr when no client is current.
Json* current_entry(Json& settings);
// The current client, copied out; none when no client is current.
std::optional<ClientEntry> current(Json& settings);

// The client's display name: its "name", or its id when the entry has none
// (or an empty one, when `empty_is_missing`).
QString display_name(const QString& id, const Json& entry, bool empty_is_missing = false);

// data folder / "clients" / `client_id` / "learned_rules.yaml"; the client's
// folder is created when missing. ValueError for an id that is not valid,
// OSError when the folder cannot be made.
QString rules_path(const QString& client_id);

// A client id made from `name` that is not in `existing`: the name
// lower-cased, every run of other characters than a-z and 0-9 as one "-",
// trimmed of "-", cut to 30 characters, "client" when empty; then "-2", "-3"
// ... until it is free.
QString new_id(const QString& name, const QStringList& existing);
// Ids a new client must not get: those of the clients map and those whose
// rules folder is still on disk (a removed client's learned rules must not
// pass to a newcomer).
QStringList taken_ids(Json& settings);

// Whether the file's suffix, lower-cased, is one of SUPPORTED.
bool supported(const QString& path);

// ---- Recent statements and history ----

// The path with doubled separators and "." segments removed, ".." resolved,
// every "/" written as "\"; letter case kept, a relative path stays relative.
QString normalise_path(const QString& path);
// The key under which two paths are one statement file: absolute, normalised
// and lower-cased.
QString same_file(const QString& path);
// The first record of each file, without records that have no path (the
// same record objects, in order).
Json _dedupe(const Json& records);

// Further values of a recent record, kept in the order given.
using Extras = std::vector<std::pair<QString, Json>>;
// Records the file as opened at `opened`, with its progress, at the front of
// the current client's recent list (the settings' own list when no client is
// current); one record per file. Every statement not yet finished stays; of
// the finished ones the newest `finished_kept` do. Extras that are null or
// empty text are left out.
void note_recent(Json& settings, const QString& path, const QDateTime& opened, int lines = 0, int done = 0,
    const Extras& extras = {});
// A remembered statement every line of which is in Tally or kept out of posting on purpose.
bool finished(const Json& record);
// How many finished statements each recent list keeps: the setting
// "finished_kept", 30 when it is missing or not a whole number.
int finished_kept(const Json& settings);
// Drops from every recent list the finished statements beyond that many.
void keep_finished(Json& settings);
// Every remembered statement once, newest first, copies each with "client"
// (display name, "(no client)") and "cid" (id, "") set.
std::vector<Json> history(Json& settings);
// The status of a remembered statement: (label, status colour key).
std::pair<QString, QString> state(const Json& record);
// Drops the file's records from the list of client `cid` ("" for the
// settings' own list); an unknown client id changes nothing.
void forget(Json& settings, const QString& cid, const QString& path);

}  // namespace app::workspace
