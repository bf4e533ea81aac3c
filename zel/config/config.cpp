/*
 * Builds the configuration map by laying the shipped file over the built-in defaults and the
 * customer's file over both, then turns the finished map into the settings for matching and the
 * groups for new ledgers. Strict loading throws at the first layer or section of the wrong shape.
 * Checked loading collects such problems as messages, drops layers until the rest can be
 * assembled, and puts defaults in place of unfit values. Both ways share the same layer reading
 * and assembly, which also set entries that no file decides, such as the Tally address.
 */
#include "zel/config/config.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "zel/errors.h"
#include "zel/pycompat/pyre.h"
#include "zel/pycompat/yaml.h"
#include "zel/system/file_io.h"

#include "zel/tally/endpoint.h"

namespace zel::config {

// Serves twice: as the lowest layer of each configuration, and as the source of replacement values
// in check_settings. The empty rule list is spelled Map::array() because a bare {} would not make
// a list.
const Map DEFAULTS = {
    {"tally", {{"company", ""}, {"bank_ledger", ""}, {"max_reply_mb", endpoint::DEFAULT_REPLY_MB}}},
    {"pdf",
     {{"password", ""}, {"ocr", "auto"}, {"dpi", 300}, {"tesseract_cmd", ""}, {"ocr_lang", "eng"},
      {"max_sheet_mb", DEFAULT_SHEET_MB}}},
    {"matching", {{"days_before", 15}, {"days_after", 5}, {"accept_probable", false}, {"allow_empty_books", false}}},
    {"voucher_types", {{"payment", "Payment"}, {"receipt", "Receipt"}, {"contra", "Contra"}}},
    {"new_vouchers",
     {{"default_ledger_in", "Suspense A/c"},
      {"default_ledger_out", "Suspense A/c"},
      {"create_missing_ledgers", true},
      {"default_group", "Suspense A/c"},
      {"rules", Map::array()}}},
    {"output_dir", "output"},
};

namespace {

// The address of TallyPrime on this computer; never taken from a file. The
// endpoint module decides it.
QString tally_url() { return zel::endpoint::local_url(); }

// A static object, so that get can return a reference that stays valid when there is no value to
// refer to.
const Map& null_value() {
  static const Map null;
  return null;
}

// The value under `key`, or null.
const Map& get(const Map& map, const char* key) {
  // Accepts a value that is not a map and answers null, so callers can look up optional keys
  // without testing the shape first.
  if (!map.is_object()) return null_value();
  const auto it = map.find(key);
  return it == map.end() ? null_value() : *it;
}

QString section_error(const char* name) {
  return QStringLiteral("The configuration section \"%1\" must be a map of settings (check config.yaml)")
      .arg(QLatin1String(name));
}

// Returns a reference into cfg, so changes made through it land in the configuration itself. A
// missing section and one that is not a map are both refused.
Map& section(Map& cfg, const char* name) {
  const auto it = cfg.find(name);
  if (it == cfg.end() || !it->is_object()) throw ValueError(section_error(name));
  return *it;
}

const Map& section(const Map& cfg, const char* name) {
  const auto it = cfg.find(name);
  if (it == cfg.end() || !it->is_object()) throw ValueError(section_error(name));
  return *it;
}

// Tests presence alone: a key whose value is null passes, and the caller's conversion decides what
// null means.
const Map& required(const Map& sec, const char* section_name, const char* key) {
  const auto it = sec.find(key);
  if (it == sec.end())
    throw ValueError(QStringLiteral("The configuration setting %1.%2 is missing")
                         .arg(QLatin1String(section_name), QLatin1String(key)));
  return *it;
}

// Reads a whole number however the file spells it: 15, 15.0 and "15" all give 15, while 15.5 and
// "15.0" in quotes give nothing. Whether nothing is an error is left to the caller.
std::optional<long long> whole_value(const Map& v) {
  if (v.is_number_integer()) return v.get<long long>();
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // Casting a double outside the range of long long is undefined behaviour; the bound of 9e18
    // lies just inside that range. The isfinite test keeps out infinity and NaN.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9e18) return static_cast<long long>(d);
    return std::nullopt;
  }
  if (v.is_string()) {
    bool ok = false;
    const long long parsed = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) return parsed;
  }
  return std::nullopt;
}

int whole_number(const Map& v, const char* section_name, const char* key) {
  const std::optional<long long> n = whole_value(v);
  // The range is tested on the wide value before it is narrowed, so a number too large for int is
  // reported instead of being cut down to another number.
  if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
    throw ValueError(setting_text(section_name, key, v, QStringLiteral("a whole number")));
  return static_cast<int>(*n);
}

// A layer file's content, which must be a map (or nothing).
Map layer(const QString& path) {
  // An absent or blank file comes back from _read as an empty map, so the test below fails just
  // for a file with content of another shape, such as a list.
  Map content = _read(path);
  if (!content.is_object())
    throw ValueError(QStringLiteral("%1: the configuration must be a map of settings at its top level")
                         .arg(QDir::toNativeSeparators(path)));
  // These sections are read as maps on every load; name the file that breaks one.
  for (const char* name : {"pdf", "tally", "new_vouchers"}) {
    // An absent section is fine because the defaults supply it. One that is present but null is
    // refused, since merging it would replace the whole default section with null.
    const auto it = content.find(name);
    if (it != content.end() && !it->is_object())
      throw ValueError(QStringLiteral("%1: the section \"%2\" must be a map of settings")
                           .arg(QDir::toNativeSeparators(path), QLatin1String(name)));
  }
  return content;
}

// The heading words of both layers: shipped words first, then the customer's
// new ones; a customer file can only add words.
Map combined_header_aliases(const Map& shipped, const Map& customer, const QString& customer_path,
                            const QString& shipped_path) {
  Map combined = Map::object();
  const std::pair<const Map*, const QString*> layers[] = {{&shipped, &shipped_path}, {&customer, &customer_path}};
  // Shipped words of ["Date", "Txn Date"] and customer words of ["Txn Date", "Posted"] combine to
  // ["Date", "Txn Date", "Posted"]. The order of the two layers decides the order of the words.
  for (const auto& [layer_map, layer_path] : layers) {
    const Map& aliases = get(*layer_map, "header_aliases");
    if (is_blank(aliases)) continue;
    if (!aliases.is_object())
      throw ValueError(QStringLiteral("%1: header_aliases must map each field to a list of headings")
                           .arg(QDir::toNativeSeparators(*layer_path)));
    for (const auto& [field, words] : aliases.items()) {
      // Looking up a new field creates it as null, so it is turned into a list before words are
      // added. A field given without words therefore still ends up with an empty list.
      Map& have = combined[field];
      if (!have.is_array()) have = Map::array();
      Map list = Map::array();
      if (words.is_array()) list = words;
      else if (!is_blank(words)) list.push_back(words);  // a single heading written without a list
      // Words are compared exactly, so two spellings that differ in case are both kept.
      for (const Map& word : list)
        if (std::find(have.begin(), have.end(), word) == have.end()) have.push_back(word);
    }
  }
  return combined;
}

}  // namespace

// Blank covers null, false, zero, empty text and an empty list or map. Text holding just spaces is
// not blank.
bool is_blank(const Map& v) {
  switch (v.type()) {
    case Map::value_t::null: return true;
    case Map::value_t::boolean: return !v.get<bool>();
    case Map::value_t::string: return v.get_ref<const std::string&>().empty();
    case Map::value_t::array:
    case Map::value_t::object: return v.empty();
    case Map::value_t::number_float: return v.get<double>() == 0;
    default: return v == 0;
  }
}

// Files may give a switch as a word in quotes, so the text "No" or "off" is false although it is
// not blank. Other non-blank values, lists and maps included, are true.
bool truth(const Map& value) {
  if (is_blank(value)) return false;
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).trimmed().toLower();
    return text != u"false" && text != u"no" && text != u"off" && text != u"0";
  }
  return true;
}

// Text is returned as it stands, because dump would put it in quotes. Numbers, lists and maps come
// out as JSON.
QString text_of(const Map& value) {
  switch (value.type()) {
    case Map::value_t::null: return {};
    case Map::value_t::string: return QString::fromStdString(value.get<std::string>());
    case Map::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default: return QString::fromStdString(value.dump());
  }
}

// A missing file and a blank one both mean "no settings" and give an empty map. Content of another
// shape is passed on as it is, so the caller has to check that it got a map.
Map _read(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return Map::object();
  Map content = yaml::parse(file_io::read_bytes(path), QDir::toNativeSeparators(path));
  if (is_blank(content)) return Map::object();
  return content;
}

// Maps are merged key by key at each depth, and other values from the upper layer replace the
// lower ones whole. Over {"pdf": {"dpi": 300, "ocr": "auto"}}, an upper {"pdf": {"dpi": 200}}
// changes dpi and keeps ocr. Lists are not joined, and an upper null also replaces what lies
// below.
Map _merge(const Map& lower, const Map& upper) {
  Map merged = lower;
  if (!upper.is_object()) return merged;
  for (const auto& [key, value] : upper.items()) {
    const auto below = merged.find(key);
    if (value.is_object() && below != merged.end() && below->is_object()) *below = _merge(*below, value);
    else merged[key] = value;
  }
  return merged;
}

namespace {

// When both paths lead to the same file, it is read once, as the customer's layer. Resolved paths
// are compared, so a link to the shipped file counts as that file.
bool shipped_is_its_own(const QString& path, const QString& shipped) {
  return !shipped.isEmpty() && (path.isEmpty() || file_io::real_path(path) != file_io::real_path(shipped));
}

// The configuration of these layers over DEFAULTS; ValueError for a layer
// whose parts are not of the shape they must be.
Map assemble(const Map& customer, const Map& shipped_layer, const QString& path, const QString& shipped) {
  // Taken from the separate layers, because _merge would let the customer's list of headings
  // replace the shipped one. The combined lists are put over the merged result further down.
  const Map aliases = combined_header_aliases(shipped_layer, customer, path, shipped);
  Map cfg = _merge(_merge(DEFAULTS, shipped_layer), customer);

  Map& pdf = section(cfg, "pdf");
  // The comparison ignores case, but an accepted value is left as the file spells it: "Always"
  // passes and is not rewritten here.
  const QString ocr = pdf.contains("ocr") ? text_of(pdf["ocr"]).toLower() : QStringLiteral("auto");
  if (ocr != u"auto" && ocr != u"always") pdf["ocr"] = "auto";

  if (!aliases.empty()) cfg["header_aliases"] = aliases;
  // Set after the merge, so a url written in either file is overwritten.
  section(cfg, "tally")["url"] = tally_url().toStdString();

  const Map& rules = get(section(cfg, "new_vouchers"), "rules");
  if (!is_blank(rules) && !rules.is_array())
    throw ValueError(QStringLiteral("The configuration setting new_vouchers.rules must be a list of rules"));
  // A separate copy of the rules that came from the files; a blank setting becomes an empty list,
  // so this entry is a list whatever the file held.
  cfg["_config_rules"] = is_blank(rules) ? Map::array() : rules;

  // Learned rules live beside the customer's real configuration file, even when the path given is
  // a link to it. Without a path the bare name is relative to the working directory.
  const QString learned = path.isEmpty()
                              ? QStringLiteral("learned_rules.yaml")
                              : QFileInfo(file_io::real_path(path)).dir().filePath(QStringLiteral("learned_rules.yaml"));
  cfg["_learned_path"] = learned.toStdString();
  _refresh(cfg);
  return cfg;
}

// What a setting takes, and whether a value is that.
struct Kind {
  // Completes the sentence "it takes ..." in setting_text, so it is worded as a noun phrase
  // without a full stop.
  const char* takes;
  bool (*fits)(const Map& value);
};

// Numbers, switches and null pass too, since text_of can turn them into text; a list or a map
// cannot be meant as a name.
bool any_text(const Map& v) { return !v.is_object() && !v.is_array(); }
// Stricter than truth, which takes an unknown word as true: here a mistyped "flase" is refused and
// reported. Numbers and null pass.
bool truth_word(const Map& v) {
  if (v.is_null() || v.is_boolean()) return true;
  if (!v.is_string()) return v.is_number();
  const QString t = QString::fromStdString(v.get<std::string>()).trimmed().toLower();
  return QStringList{"", "true", "false", "yes", "no", "on", "off", "1", "0"}.contains(t);
}
bool positive_whole(const Map& v) {
  const auto n = whole_value(v);
  return n && *n >= 1 && *n <= std::numeric_limits<int>::max();
}
// Zero is allowed, unlike in positive_whole. The upper bound matches the one in whole_number, so a
// value accepted here cannot make recon_config throw.
bool days(const Map& v) {
  const auto n = whole_value(v);
  return n && *n >= 0 && *n <= std::numeric_limits<int>::max();
}
bool rule_list(const Map& v) { return is_blank(v) || v.is_array(); }

const Kind TEXT{"a text", any_text};
const Kind TRUTH{"true or false", truth_word};
const Kind DAYS{"a whole number of days, 0 or more", days};

// The settings a file may get wrong (the password is never shown, and any
// text is one).
struct Setting {
  const char* section;  // null: at the top level
  const char* key;
  Kind kind;
};

// A setting without a row here is not checked. Each section named must also exist in DEFAULTS,
// because check_settings looks it up with at(), which throws for an unknown key. pdf.ocr needs no
// row, as assemble has already put "auto" in place of unknown words.
const Setting SETTINGS[] = {
    {"tally", "company", TEXT},
    {"tally", "bank_ledger", TEXT},
    {"tally", "max_reply_mb", {"a whole number of MB, 1 or more", positive_whole}},
    {"pdf", "dpi", {"a whole number of dots per inch, 1 or more", positive_whole}},
    {"pdf", "tesseract_cmd", TEXT},
    {"pdf", "ocr_lang", TEXT},
    {"pdf", "max_sheet_mb", {"a whole number of MB, 1 or more", positive_whole}},
    {"matching", "days_before", DAYS},
    {"matching", "days_after", DAYS},
    {"matching", "accept_probable", TRUTH},
    {"matching", "allow_empty_books", TRUTH},
    {"voucher_types", "payment", TEXT},
    {"voucher_types", "receipt", TEXT},
    {"voucher_types", "contra", TEXT},
    {"new_vouchers", "default_ledger_in", TEXT},
    {"new_vouchers", "default_ledger_out", TEXT},
    {"new_vouchers", "create_missing_ledgers", TRUTH},
    {"new_vouchers", "default_group", TEXT},
    {"new_vouchers", "rules", {"a list of rules", rule_list}},
    {nullptr, "output_dir", TEXT},
};

// Every setting that is not what it must be takes its built-in value, and is said.
void check_settings(Map& cfg, QStringList& problems) {
  for (const Setting& s : SETTINGS) {
    Map* holder = &cfg;
    const Map* defaults = &DEFAULTS;
    if (s.section) {
      const auto it = cfg.find(s.section);
      if (it == cfg.end()) continue;
      // Can still happen for matching and voucher_types, whose shape neither layer nor assemble
      // checks. The whole section is replaced, and its settings are then checked like the others.
      if (!it->is_object()) {
        problems << QStringLiteral("The section %1 in config.yaml is %2: it takes a map of settings. Korvane uses its "
                                   "built-in settings there.")
                        .arg(QLatin1String(s.section), QString::fromStdString(it->dump()));
        *it = DEFAULTS.at(s.section);
      }
      holder = &*it;
      defaults = &DEFAULTS.at(s.section);
    }
    const auto value = holder->find(s.key);
    // A setting that is absent is passed over without a message; just a value that is present and
    // unfit is reported.
    if (value == holder->end() || s.kind.fits(*value)) continue;
    const auto fallback = defaults->find(s.key);
    // The message has to be built before the value is replaced, because it quotes what the file
    // said. A dpi of "abc" is reported with its quotes and then becomes 300.
    problems << setting_text(s.section, s.key, *value, QString::fromLatin1(s.kind.takes)) +
                    (fallback != defaults->end() ? QStringLiteral(" Korvane uses %1 until it is mended.")
                                                       .arg(QString::fromStdString(fallback->dump()))
                                                 : QString());
    if (fallback != defaults->end())
      *value = *fallback;
    else
      holder->erase(s.key);
  }
}

}  // namespace

// A dpi of "abc" gives: The setting dpi under pdf in config.yaml is "abc": it takes a whole number
// of dots per inch, 1 or more. The value is quoted in full, so this must not be called for a
// secret such as the password.
QString setting_text(const char* section, const char* key, const Map& value, const QString& takes) {
  const QString where = section ? QStringLiteral("%1 under %2").arg(QLatin1String(key), QLatin1String(section))
                                : QString::fromLatin1(key);
  const QString shown = value.is_null() ? QStringLiteral("empty") : QString::fromStdString(value.dump());
  return QStringLiteral("The setting %1 in config.yaml is %2: it takes %3.").arg(where, shown, takes);
}

// Lets errors from reading or assembling reach the caller and does not run check_settings, so an
// unfit single value may surface later, for example in recon_config.
Map load(const QString& path, const QString& shipped) {
  const Map customer = layer(path);
  const Map shipped_layer = shipped_is_its_own(path, shipped) ? layer(shipped) : Map::object();
  return assemble(customer, shipped_layer, path, shipped);
}

// Reports problems in the result where load would throw, and still returns a usable configuration.
// Messages stand in the order they were found: unreadable layers, failed assembly, then single
// settings.
Checked load_checked(const QString& path, const QString& shipped) {
  Checked out;
  // A layer that cannot be read is left out, and what it was told.
  const auto readable = [&](const QString& file) {
    try {
      return layer(file);
    } catch (const Error& e) {
      out.problems << e.message();
      return Map::object();
    }
  };
  Map customer = readable(path);
  Map shipped_layer = shipped_is_its_own(path, shipped) ? readable(shipped) : Map::object();
  // Each failure empties one layer or rethrows, so there are at most three attempts: both layers,
  // the shipped one alone, then the defaults alone. If the customer's layer is already empty, the
  // shipped one goes at the first failure.
  for (int left_out = 0;; ++left_out) {
    try {
      out.cfg = assemble(customer, shipped_layer, path, shipped);
      break;
    } catch (const Error& e) {
      // The customer's file is left out first, then the shipped one.
      out.problems << e.message();
      if (left_out == 0 && !customer.empty()) customer = Map::object();
      else if (!shipped_layer.empty()) shipped_layer = Map::object();
      else throw;  // the built-in settings are sound
    }
  }
  check_settings(out.cfg, out.problems);
  // assemble refreshed the map before check_settings replaced unfit values, so it is refreshed
  // again from the corrected ones.
  _refresh(out.cfg);
  return out;
}

// Expects a map with its defaults merged in: a missing section or required setting throws
// ValueError, as does a number of days that is not whole.
reconcile::ReconConfig recon_config(const Map& cfg) {
  const Map& matching = section(cfg, "matching");
  const Map& vouchers = section(cfg, "new_vouchers");
  const Map& types = section(cfg, "voucher_types");

  reconcile::ReconConfig rc;
  rc.days_before = whole_number(required(matching, "matching", "days_before"), "matching", "days_before");
  rc.days_after = whole_number(required(matching, "matching", "days_after"), "matching", "days_after");
  rc.accept_probable = truth(required(matching, "matching", "accept_probable"));
  rc.default_in = text_of(required(vouchers, "new_vouchers", "default_ledger_in"));
  rc.default_out = text_of(required(vouchers, "new_vouchers", "default_ledger_out"));
  rc.vch_payment = text_of(required(types, "voucher_types", "payment"));
  rc.vch_receipt = text_of(required(types, "voucher_types", "receipt"));
  rc.vch_contra = text_of(required(types, "voucher_types", "contra"));

  const Map& rules = get(vouchers, "rules");
  if (is_blank(rules)) return rc;
  if (!rules.is_array())
    throw ValueError(QStringLiteral("The configuration setting new_vouchers.rules must be a list of rules"));
  for (const Map& entry : rules) {
    // A rule without a match text has nothing to look for and is passed over, as is an entry that
    // is not a map.
    if (!entry.is_object() || is_blank(get(entry, "match"))) continue;
    const QString source = text_of(entry["match"]);
    // A pattern that does not compile is kept: the matching leaves that rule
    // out and tells the user, instead of one typo failing the whole run.
    const QRegularExpression pattern = pyre::compile(source, pyre::IGNORECASE);
    // Parts a rule leaves out become empty text, and a missing skip becomes false. The direction
    // is lower-cased so that "In" and "in" mean the same.
    rc.rules.push_back({{source, pattern}, text_of(get(entry, "ledger")), text_of(get(entry, "vch_type")),
                        text_of(get(entry, "group")), text_of(get(entry, "direction")).toLower(),
                        truth(get(entry, "skip"))});
  }
  return rc;
}

// Maps each ledger that a new voucher may name to the group it belongs under. Later entries
// overwrite earlier ones, so a rule naming a default ledger can give it another group, and of two
// rules for one ledger the last wins.
Map ledger_groups(const Map& cfg) {
  const Map& vouchers = section(cfg, "new_vouchers");
  const std::string default_group = text_of(required(vouchers, "new_vouchers", "default_group")).toStdString();
  Map groups = Map::object();
  groups[text_of(required(vouchers, "new_vouchers", "default_ledger_in")).toStdString()] = default_group;
  groups[text_of(required(vouchers, "new_vouchers", "default_ledger_out")).toStdString()] = default_group;
  const Map& rules = get(vouchers, "rules");
  // Rules that are not a list are ignored here, whereas recon_config throws for them unless they
  // are blank.
  if (!rules.is_array()) return groups;
  for (const Map& entry : rules) {
    // Just the ledger is needed here: a rule without a match text still gives its ledger a group,
    // although recon_config leaves that rule out.
    if (!entry.is_object() || is_blank(get(entry, "ledger"))) continue;
    const Map& group = get(entry, "group");
    groups[text_of(entry["ledger"]).toStdString()] =
        is_blank(group) ? default_group : text_of(group).toStdString();
  }
  return groups;
}

}  // namespace zel::config
