// The rules the user teaches the program, kept in "learned_rules.yaml".
#include <QFileInfo>
#include <algorithm>

#include "zel/config/config.h"
#include "zel/errors.h"
#include "zel/pycompat/pyre.h"
#include "zel/pycompat/yaml.h"
#include "zel/system/file_io.h"

namespace zel::config {

namespace {

// Keeps the rules a user teaches the program in a YAML file and feeds them into the working rule
// list. Adding a rule reads the file, puts the new entry in front of the surviving ones, and
// writes the whole list back. Saving then rebuilds new_vouchers.rules by reading the file again,
// so the file, not the map, is the source of learned rules. Reading never fails on bad content:
// flags record what was wrong, and saving uses them to decide whether the old file must be kept
// under another name.
struct LearnedFile {
  bool exists = false;
  // False when writing the rules back would lose something the file holds:
  // it cannot be read or parsed, or holds more than a list of rule entries.
  bool intact = true;
  // False when the file cannot be read or parsed, or is not a map.
  bool readable = true;
  Map rules = Map::array();
};

bool has_match(const Map& entry) {
  if (!entry.is_object()) return false;
  const auto it = entry.find("match");
  return it != entry.end() && !is_blank(*it);
}

LearnedFile read_learned_file(const QString& path) {
  LearnedFile file;
  if (!QFileInfo::exists(path)) return file;
  file.exists = true;
  Map doc;
  try {
    doc = yaml::parse(file_io::read_bytes(path), path);
  } catch (const Error&) {
    file.intact = false;
    file.readable = false;
    return file;
  }
  // An empty document, `false` or `{}` counts as a file without rules and stays intact, so a later
  // save overwrites it without setting it aside. An empty list is not covered here and ends up as
  // unreadable below.
  if (doc.is_null() || doc == false || (doc.is_object() && doc.empty())) return file;
  if (!doc.is_object()) {
    file.intact = false;
    file.readable = false;
    return file;
  }
  // A foreign key only clears `intact`; reading goes on, so the rules beside it still load.
  for (const auto& [key, value] : doc.items())
    if (key != "rules") file.intact = false;
  const auto rules = doc.find("rules");
  if (rules == doc.end() || rules->is_null() || (rules->is_array() && rules->empty())) return file;
  if (!rules->is_array()) {
    file.intact = false;
    return file;
  }
  for (const Map& entry : *rules) {
    if (has_match(entry)) file.rules.push_back(entry);
    else file.intact = false;
  }
  return file;
}

}  // namespace

QString learned_path(const Map& cfg) {
  const auto it = cfg.find("_learned_path");
  if (it == cfg.end() || is_blank(*it)) return QStringLiteral("learned_rules.yaml");
  return text_of(*it);
}

Map load_learned(const Map& cfg) { return read_learned_file(learned_path(cfg)).rules; }

bool learned_readable(const Map& cfg) { return read_learned_file(learned_path(cfg)).readable; }

QString save_learned(Map& cfg, const Map& rules) {
  const QString path = learned_path(cfg);
  // Must be read before the write below, which replaces the content being judged.
  const LearnedFile current = read_learned_file(path);
  QString aside;
  if (current.exists && !current.intact) aside = file_io::set_aside(path, QStringLiteral("set-aside"));
  Map doc = Map::object();
  doc["rules"] = rules.is_array() ? rules : Map::array();
  file_io::write_atomic(path, QByteArray(LEARNED_HEADER) + yaml::dump(doc));
  // Has to follow the write, because the refresh takes the learned rules from the file.
  _refresh(cfg);
  return aside;
}

Learned add_learned(Map& cfg, const QString& keyword, const QString& ledger, const QString& vch_type,
                    const QString& group, const QString& direction) {
  const QString k = keyword.trimmed();
  Map entry = Map::object();
  // Escaped so that the keyword is matched literally: the dot in "A.B" stands for a dot, not for
  // any character.
  entry["match"] = pyre::escape(k).toStdString();
  entry["keyword"] = k.toStdString();
  entry["ledger"] = ledger.toStdString();
  if (!vch_type.isEmpty() && vch_type.toLower() != u"auto") entry["vch_type"] = vch_type.toStdString();
  if (!group.isEmpty()) entry["group"] = group.toStdString();
  if (direction == u"in" || direction == u"out") entry["direction"] = direction.toStdString();

  const QString key = k.toLower();
  Map rules = Map::array();
  rules.push_back(entry);
  for (const Map& rule : load_learned(cfg)) {
    const auto kw = rule.find("keyword");
    // A rule without a usable keyword is compared by its match text as written. Reading `match` by
    // key is valid because loading keeps only entries that have one.
    const QString name = (kw != rule.end() && truth(*kw)) ? text_of(*kw) : text_of(rule["match"]);
    if (name.toLower() != key) rules.push_back(rule);
  }
  const QString aside = save_learned(cfg, rules);
  return {entry, aside};
}

namespace {

// Lets spelling variants meet the word list: " NEFT-CR " becomes "neft cr".
QString cleaned_keyword(const QString& keyword) { return QString(keyword).toLower().replace(u'-', u' ').simplified(); }

// Counts code points, not UTF-16 units, so a character outside the basic plane counts once.
bool too_short(const QString& cleaned) { return cleaned.toUcs4().size() < 3; }

}  // namespace

bool is_generic(const QString& keyword) {
  const QString cleaned = cleaned_keyword(keyword);
  if (too_short(cleaned)) return true;
  const std::string text = cleaned.toStdString();
  // The whole keyword must equal a listed word, so "upi" is generic but "upi acme" is not.
  return std::any_of(GENERIC_WORDS.begin(), GENERIC_WORDS.end(), [&](const char* word) { return text == word; });
}

QString generic_reason(const QString& keyword) {
  if (!is_generic(keyword)) return {};
  // The words are the bank's and the payment channels', which any payee's
  // narration can carry: how many of this statement's lines hold one is beside the point.
  return too_short(cleaned_keyword(keyword)) ? QStringLiteral("is too short to tell payees apart")
                                             : QStringLiteral("is a bank or payment word that any payee's narration can hold");
}

void _refresh(Map& cfg) {
  Map rules = Map::array();
  for (const Map& entry : load_learned(cfg)) {
    const auto active = entry.find("active");
    // A rule with no `active` entry counts as active.
    if (active == entry.end() || truth(*active)) rules.push_back(entry);
  }
  // These come from their own list, not from new_vouchers.rules, so repeated refreshes do not pile
  // up rules.
  const auto configured = cfg.find("_config_rules");
  if (configured != cfg.end() && configured->is_array())
    for (const Map& entry : *configured) rules.push_back(entry);
  const auto vouchers = cfg.find("new_vouchers");
  if (vouchers == cfg.end() || !vouchers->is_object())
    throw ValueError(QStringLiteral("The configuration section \"new_vouchers\" must be a map of settings (check config.yaml)"));
  (*vouchers)["rules"] = rules;
}

}  // namespace zel::config
