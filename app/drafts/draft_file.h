#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "zel/statement/models.h"

// The draft file that keeps the user's unposted work on one statement file.
// Lines are recorded by their line keys, not by their ids, so a reading that
// numbers the lines differently still finds the lines the user meant.
namespace app::drafts {

using Json = nlohmann::ordered_json;

// Where the user was working when the draft was written: decisions on rows,
// posted marks and created ledgers belong to one Tally company and bank ledger.
struct Context {
  QString company;
  QString ledger;

  bool operator==(const Context&) const = default;
};

// The draft as stored; `draft` is an object with every member.
QByteArray encode(const Json& draft);

// The draft object of the file; none when the file is missing, unreadable,
// not JSON or not an object.
std::optional<Json> read(const QString& path);

// Moves a file at `path` that is not a readable draft out of the way
// ("<file>.unreadable-<time>"), so nothing overwrites the work it may hold,
// and returns its new name; empty when there is no file or it reads.
// zel::OSError when it cannot be moved.
QString set_aside_damaged(const QString& path);

struct Written {
  bool written = false;  // the bytes differed from the file's and were written
  QString set_aside;     // where a damaged draft in the way was moved; empty when none was
};

// Writes `bytes` as the draft at `path` through a temporary file and a rename,
// creating the folder, but only when they differ from the file's bytes. A
// file there that is not a readable draft is first set aside.
// zel::OSError when the folder or the file cannot be written.
Written write(const QString& path, const QByteArray& bytes);

// The context the draft was written in; none when it records none.
std::optional<Context> context(const Json& draft);

// Deleted line ids as line keys, in statement order (ids of lines the
// statement does not hold are dropped).
Json deleted_keys(const zel::models::Statement& st, const QSet<int>& ids);
// The ids of the statement's lines whose keys the stored list holds.
QSet<int> deleted_ids(const zel::models::Statement& st, const Json& stored);

// Dismissed placeholders as the key of the read line after each ("opening" for
// the one before the first line); an id whose line is not found stays an id.
Json dismissed_keys(const zel::models::Statement& st, const std::set<int>& ids);
// The placeholder ids of the stored entries, for this reading of the file.
std::set<int> dismissed_ids(const zel::models::Statement& st, const Json& stored);

// The user's changes to the statement's own lines: what the load step takes
// from the draft, and what the line actions then change.
struct LineChanges {
  Json fixes = Json::object();  // the stored corrections, when at least one applied again
  // The added lines as records, in the order first added.
  Json added = Json::array();
  std::set<int> dismissed;  // ids of the dismissed placeholders in this reading
  // The highest id ever given to an added line ("added_last"), so a removed
  // line's id is never given again.
  int added_last = 0;
};

// The bank ledgers the user answered for the draft's file, by company; an
// entry of the wrong type counts as absent.
Json answered_ledgers(const Json& draft);
// The bank ledgers whose books in Tally the user called empty for the draft's
// file, by company: {company: [ledger, ...]}; entries of the wrong type count as absent.
Json empty_books(const Json& draft);

// Puts the draft's corrections, added lines and dismissed placeholders back
// into a fresh reading of its file, and places the placeholders again.
// Entries of the wrong type count as absent.
LineChanges restore_lines(zel::models::Statement& st, const Json& draft);

}  // namespace app::drafts
