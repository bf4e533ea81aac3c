#include "app/posted_register/posted_register.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/installation/paths.h"
#include "zel/errors.h"
#include "zel/pycompat/pyjson.h"
#include "zel/system/file_io.h"
#include "zel/system/file_lock.h"
#include "zel/system/file_names.h"

namespace app::posted_register {

namespace {

using Json = nlohmann::ordered_json;

const QByteArray BOM("\xEF\xBB\xBF");
constexpr int PART_LENGTH = 60;
// A change of the register takes milliseconds; a writer kept out longer than
// this is not waiting for another change.
constexpr std::chrono::milliseconds REGISTER_WAIT{10000};

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The register at `file` as it is on disk; a damaged one is not touched.
Loaded read_as_is(const QString& file) {
  Loaded loaded;
  if (!QFileInfo::exists(file)) return loaded;
  QByteArray bytes;
  try {
    bytes = zel::file_io::read_bytes(file);
  } catch (const std::exception&) {
    loaded.damaged = true;
    return loaded;
  }
  if (bytes.startsWith(BOM)) bytes.remove(0, BOM.size());
  Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    loaded.damaged = true;
    loaded.entries = recover(bytes);
    return loaded;
  }
  // A record of another type was not written by Korvane: the file is
  // damaged, and its records go on without that one.
  for (auto it = doc.begin(); it != doc.end();)
    if (is_record(*it)) {
      ++it;
    } else {
      loaded.damaged = true;
      it = doc.erase(it);
    }
  loaded.entries = std::move(doc);
  return loaded;
}

QString not_moved(const QString& file) {
  return QStringLiteral("The register of posted lines %1 cannot be read and could not be moved aside, so it was left "
                        "untouched.")
      .arg(QDir::toNativeSeparators(file));
}

// The register at `file`; a damaged one is moved aside first. OSError only
// when a damaged file cannot be moved out of the way: writing over it then
// would lose the marks that could not be read.
Loaded read(const QString& file) {
  Loaded loaded = read_as_is(file);
  if (!loaded.damaged) return loaded;
  try {
    loaded.set_aside = zel::file_io::set_aside(file, QStringLiteral("unreadable"));
  } catch (const std::exception&) {
    throw zel::OSError(not_moved(file));
  }
  return loaded;
}

// Two windows, or a window and another program on the same data folder, may
// change one register at once: each change reads, changes and writes the file
// while holding this lock, so neither writes over what the other entered.
QString lock_path(const QString& file) {
  return file.left(file.size() - static_cast<qsizetype>(qstrlen(".json"))) + QStringLiteral(".lock");
}

QString kept_out(const QString& file, const zel::FileLock& lock) {
  return (lock.busy() ? QStringLiteral("The register of posted lines %1 is being changed by another program: %2.")
                      : QStringLiteral("The register of posted lines %1 could not be saved: %2."))
      .arg(QDir::toNativeSeparators(file), lock.why_not());
}

void hold(zel::FileLock& lock, const QString& file) {
  if (!lock.take(REGISTER_WAIT)) throw zel::OSError(kept_out(file, lock));
}

void write(const QString& file, const Json& entries) {
  try {
    zel::file_io::write_atomic(file, register_bytes(entries));
  } catch (const zel::Error& e) {
    throw zel::OSError(QStringLiteral("The register of posted lines could not be saved. %1").arg(e.message()));
  }
}

}  // namespace

QString name_part(const QString& name) {
  static const QRegularExpression whole(QStringLiteral("^[A-Za-z0-9]+( [A-Za-z0-9]+)*$"));
  QString part = zel::file_names::readable_part(name, PART_LENGTH);
  if (part.isEmpty()) part = QStringLiteral("none");
  // The part alone names the register only when the name can be read back
  // from it; "-" never occurs in a part, so a hashed name cannot meet a plain one.
  if (name.size() <= PART_LENGTH && whole.match(name).hasMatch()) return part;
  return part + u'-' + zel::file_names::name_hash(name);
}

QString path(const QString& company, const QString& ledger) {
  const QString folder = QDir(paths::data_dir()).filePath(QStringLiteral("posted"));
  zel::file_io::make_private_path(folder);
  return QDir(folder).filePath(name_part(company) + QStringLiteral("__") + name_part(ledger) +
                               QStringLiteral(".json"));
}

QByteArray register_bytes(const Json& entries) {
  return QByteArray::fromStdString(zel::pyjson::dumps(entries, {.indent = 0, .ensure_ascii = true}));
}

QString damage_text(const Loaded& loaded) {
  if (!loaded.damaged && loaded.failure.isEmpty()) return QString();
  QString text = QStringLiteral("The list of lines already posted to Tally for this bank ledger ");
  if (!loaded.damaged) return text + QStringLiteral("could not be read (") + loaded.failure +
                              QStringLiteral("), so lines posted earlier may not show as posted. Posting checks Tally "
                                             "for Korvane's own marks first.");
  const auto kept = static_cast<qsizetype>(loaded.entries.size());
  text += QStringLiteral("was damaged. ") +
          (kept ? QString::number(kept) + QStringLiteral(" posted line(s) could still be read from it and still count "
                                                         "as posted; ")
                : QStringLiteral("No posted line could be read from it; ")) +
          QStringLiteral("lines whose marks were lost may not show as posted. Posting checks Tally for Korvane's own "
                         "marks first, so they are not posted twice.");
  if (!loaded.set_aside.isEmpty())
    text += QStringLiteral("\n\nThe damaged file was kept as:\n") + QDir::toNativeSeparators(loaded.set_aside);
  if (!loaded.failure.isEmpty()) text += QStringLiteral("\n\n") + loaded.failure;
  return text;
}

Loaded load(const QString& company, const QString& ledger) {
  QString file;
  Loaded loaded;
  try {
    file = path(company, ledger);
    loaded = read_as_is(file);
  } catch (const std::exception& e) {
    loaded.failure = QString::fromUtf8(e.what());
    return loaded;
  }
  if (!loaded.damaged) return loaded;
  // Setting the file aside changes the register: under its lock, and only when
  // it is still damaged once no other writer is in the middle of a change.
  zel::FileLock lock(lock_path(file));
  if (!lock.take(REGISTER_WAIT)) {
    // A folder that cannot take the lock file cannot take the renamed file either.
    loaded.failure = lock.busy() ? kept_out(file, lock) + QStringLiteral(" It was left untouched.") : not_moved(file);
    return loaded;
  }
  loaded = read_as_is(file);
  if (!loaded.damaged) return loaded;
  try {
    loaded.set_aside = zel::file_io::set_aside(file, QStringLiteral("unreadable"));
  } catch (const std::exception&) {
    loaded.failure = not_moved(file);
    return loaded;
  }
  // The marks that could be read go back in place at once: the next posting
  // adds to them instead of starting a register without them.
  try {
    write(file, loaded.entries);
  } catch (const std::exception& e) {
    loaded.failure = QString::fromUtf8(e.what());
  }
  return loaded;
}

Loaded peek(const QString& company, const QString& ledger) {
  try {
    return read_as_is(path(company, ledger));
  } catch (const std::exception& e) {
    Loaded failed;
    failed.failure = QString::fromUtf8(e.what());
    return failed;
  }
}

QString pending_state(const Json& record) {
  const auto it = record.is_object() ? record.find("pending") : record.end();
  return record.is_object() && it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                                     : QString();
}

QString add(const QString& company, const QString& ledger, const std::vector<zel::models::StatementTxn>& lines,
            const QStringList& keys, const QString& file, const QString& pending) {
  if (company.isEmpty() || ledger.isEmpty() || lines.empty()) return QString();
  if (keys.size() != static_cast<qsizetype>(lines.size()))
    throw zel::ValueError(QStringLiteral("%1 lines but %2 line keys").arg(lines.size()).arg(keys.size()));
  const QString target = path(company, ledger);
  zel::FileLock lock(lock_path(target));
  hold(lock, target);
  Loaded loaded = read(target);
  const std::string when = utf8(QDateTime::currentDateTime().toString(QStringLiteral("dd-MM-yyyy HH:mm")));
  const std::string file_name = utf8(QFileInfo(file).fileName());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    Json record = Json::object();
    record["when"] = when;
    record["file"] = file_name;
    record["date"] = utf8(line.date.toString(QStringLiteral("dd-MM-yyyy")));
    record["amount"] = line.amount().to_std_string();
    if (!pending.isEmpty()) record["pending"] = utf8(pending);
    loaded.entries[utf8(keys[static_cast<qsizetype>(i)])] = std::move(record);
  }
  write(target, loaded.entries);
  return loaded.set_aside;
}

QString remove(const QString& company, const QString& ledger, const QStringList& keys) {
  if (company.isEmpty() || ledger.isEmpty()) return QString();
  const QString target = path(company, ledger);
  zel::FileLock lock(lock_path(target));
  hold(lock, target);
  Loaded loaded = read(target);
  for (const QString& key : keys) loaded.entries.erase(utf8(key));
  write(target, loaded.entries);
  return loaded.set_aside;
}

}  // namespace app::posted_register
