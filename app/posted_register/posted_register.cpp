#include "app/posted_register/posted_register.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "app/paths.h"
#include "zel/errors.h"
#include "zel/file_io.h"
#include "zel/pyjson.h"

namespace app::posted_register {

namespace {

using Json = nlohmann::ordered_json;

const QByteArray BOM("\xEF\xBB\xBF");
constexpr int PART_LENGTH = 60;

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The register at `file`. Throws OSError only when the file exists, cannot be
// read as a register and cannot be moved out of the way either: writing over
// it then would lose its marks.
Loaded read(const QString& file) {
  Loaded loaded;
  if (!QFileInfo::exists(file)) return loaded;
  try {
    QByteArray bytes = zel::file_io::read_bytes(file);
    if (bytes.startsWith(BOM)) bytes.remove(0, BOM.size());
    Json doc = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!doc.is_discarded() && doc.is_object()) {
      loaded.entries = std::move(doc);
      return loaded;
    }
  } catch (const std::exception&) {
  }
  try {
    loaded.set_aside = zel::file_io::set_aside(file, QStringLiteral("unreadable"));
  } catch (const std::exception&) {
    throw zel::OSError(QStringLiteral("The register of posted lines %1 cannot be read and could not be moved aside, "
                                      "so it was left untouched.")
                           .arg(QDir::toNativeSeparators(file)));
  }
  return loaded;
}

void write(const QString& file, const Json& entries) {
  try {
    zel::file_io::write_atomic(file, register_bytes(entries));
  } catch (const zel::Error& e) {
    throw zel::OSError(QStringLiteral("The register of posted lines could not be saved. %1").arg(e.message()));
  }
}

QString short_hash(const QString& name) {
  return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
}

}  // namespace

QString name_part(const QString& name) {
  static const QRegularExpression runs(QStringLiteral("[^A-Za-z0-9]+"));
  static const QRegularExpression whole(QStringLiteral("^[A-Za-z0-9]+( [A-Za-z0-9]+)*$"));
  QString part = QString(name).replace(runs, QStringLiteral("_"));
  while (part.startsWith(u'_')) part.remove(0, 1);
  while (part.endsWith(u'_')) part.chop(1);
  part = part.left(PART_LENGTH);
  if (part.isEmpty()) part = QStringLiteral("none");
  // The part alone names the register only when the name can be read back
  // from it; "-" never occurs in a part, so a hashed name cannot meet a plain one.
  if (name.size() <= PART_LENGTH && whole.match(name).hasMatch()) return part;
  return part + u'-' + short_hash(name);
}

QString path(const QString& company, const QString& ledger) {
  const QString folder = QDir(paths::data_dir()).filePath(QStringLiteral("posted"));
  QDir().mkpath(folder);
  return QDir(folder).filePath(name_part(company) + QStringLiteral("__") + name_part(ledger) +
                               QStringLiteral(".json"));
}

QByteArray register_bytes(const Json& entries) {
  return QByteArray::fromStdString(zel::pyjson::dumps(entries, {.indent = 0, .ensure_ascii = true}));
}

Loaded load(const QString& company, const QString& ledger) {
  try {
    return read(path(company, ledger));
  } catch (const std::exception&) {
    return {};
  }
}

void add(const QString& company, const QString& ledger, const std::vector<zel::models::StatementTxn>& lines,
         const QStringList& keys, const QString& file) {
  if (company.isEmpty() || ledger.isEmpty() || lines.empty()) return;
  if (keys.size() != static_cast<qsizetype>(lines.size()))
    throw zel::ValueError(QStringLiteral("%1 lines but %2 line keys").arg(lines.size()).arg(keys.size()));
  const QString target = path(company, ledger);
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
    loaded.entries[utf8(keys[static_cast<qsizetype>(i)])] = std::move(record);
  }
  write(target, loaded.entries);
}

void remove(const QString& company, const QString& ledger, const QStringList& keys) {
  if (company.isEmpty() || ledger.isEmpty()) return;
  const QString target = path(company, ledger);
  Loaded loaded = read(target);
  for (const QString& key : keys) loaded.entries.erase(utf8(key));
  write(target, loaded.entries);
}

}  // namespace app::posted_register
