/*
 * Builds the run configuration in layers: the configuration files first, then the current client's
 * learned rules, then the user's settings, so a later write replaces an earlier one. The company
 * from the settings is also the key into the per-company tables of bank ledgers and voucher type
 * names. The small helpers treat a missing setting and a null one alike, which lets the building
 * code read hand-edited settings without checking each key first. Each call also points the Tally
 * connector before it loads anything.
 */
#include "app/services/run_config.h"

#include <QDir>
#include <optional>

#include "app/features.h"
#include "app/installation/deployment.h"
#include "app/installation/paths.h"
#include "app/workspace/workspace.h"
#include "zel/pipeline/posting_lock.h"
#include "zel/tally/endpoint.h"

namespace app::services {

namespace {

using Json = nlohmann::ordered_json;

QString text_of(const Json& value) { return zel::config::text_of(value); }

bool present(const Settings& settings, const char* key) {
  const auto it = settings.find(key);
  return it != settings.end() && !it->is_null();
}

// An empty string counts as not set, so a cleared field leaves the files' value standing; a number
// or false still counts as set.
bool present_not_empty(const Settings& settings, const char* key) {
  if (!present(settings, key)) return false;
  const Json& value = settings.at(key);
  return !(value.is_string() && value.get<std::string>().empty());
}

// A hand-edited "15" counts as 15; a value that is no number keeps the
// configuration files' value.
std::optional<long long> whole_number(const Json& value) {
  // A fraction is cut towards zero, so 2.9 gives 2. Text must be a whole number once trimmed: " 15
  // " gives 15, while "15 days" and "2.5" give none.
  if (value.is_number()) return static_cast<long long>(value.get<double>());
  if (value.is_string()) {
    bool ok = false;
    const long long n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

// A missing key comes back as null, so callers can go straight to is_object().
Json member(const Settings& settings, const char* key) {
  const auto it = settings.find(key);
  return it == settings.end() ? Json() : *it;
}

// The testing-only Tally address of the settings reaches the connector only in
// a developer build; the delivered build talks to this computer only.
void point_connector(const Settings& settings) {
  const bool testing = deployment::TALLY_TESTING_BUILD && features::tally_address_setting();
  zel::endpoint::enable_testing(testing);
  if (!testing) return;
  std::optional<QString> host;
  if (present(settings, "tally_host")) host = text_of(settings.at("tally_host"));
  // An integer port is passed as a number; any other value, such as the string "9000", is passed
  // as text, and an absent one as none.
  if (present(settings, "tally_port") && settings.at("tally_port").is_number_integer())
    zel::endpoint::set_target(host, settings.at("tally_port").get<long long>());
  else
    zel::endpoint::set_target(host, present(settings, "tally_port")
                                        ? std::optional<QString>(text_of(settings.at("tally_port")))
                                        : std::nullopt);
}

}  // namespace

QString client_reports_folder(const QString& client_folder) {
  return QDir(client_folder).filePath(QStringLiteral("Korvane reports"));
}

zel::config::Map build_run_config(Settings& settings, const QString& cfg_path, const QString& default_output,
                                  QStringList* problems) {
  point_connector(settings);
  zel::config::Checked checked = zel::config::load_checked(cfg_path, paths::shipped_config());
  if (problems) *problems = checked.problems;
  zel::config::Map cfg = std::move(checked.cfg);

  QString client_reports;
  if (const auto client = workspace::current(settings)) {
    // _refresh() is given only the map, so the path has to be in it beforehand.
    cfg["_learned_path"] = workspace::rules_path(client->id).toStdString();
    zel::config::_refresh(cfg);
    if (!client->folder.isEmpty()) client_reports = client_reports_folder(client->folder);
  }

  const QString company = present(settings, "company") ? text_of(settings.at("company")) : QString();
  // Written even when empty, as is the bank ledger below, so the files' values never stand in for
  // them. With ledgers saved only for "A Ltd", choosing "B Ltd" gives an empty bank ledger.
  cfg["tally"]["company"] = company.toStdString();
  const Json by_company = member(settings, "ledger_by_company");
  QString bank_ledger;
  if (by_company.is_object() && by_company.contains(company.toStdString()))
    bank_ledger = text_of(by_company.at(company.toStdString()));
  cfg["tally"]["bank_ledger"] = bank_ledger.toStdString();

  for (const char* key : {"ocr", "dpi", "tesseract_cmd"})
    if (present_not_empty(settings, key)) cfg["pdf"][key] = settings.at(key);
  // Zero is a valid number of days and is copied. An empty string needs no check of its own, since
  // whole_number() gives none for it.
  for (const char* key : {"days_before", "days_after"})
    if (present(settings, key))
      if (const auto n = whole_number(settings.at(key))) cfg["matching"][key] = *n;

  // A client with a statements folder keeps its reports beside its statements;
  // otherwise the folder of the settings page, else the default one.
  const QString output_dir = present(settings, "output_dir") ? text_of(settings.at("output_dir")) : QString();
  cfg["output_dir"] = (!client_reports.isEmpty() ? client_reports
                       : !output_dir.isEmpty()   ? output_dir
                                                 : default_output)
                          .toStdString();

  // Replaces the whole section, so nothing the files put under "bills" remains.
  cfg["bills"] = Json{{"enabled", zel::config::truth(member(settings, "bills_on"))}};
  // Every program posting on this computer, from any data folder and for any
  // user, shares the locks, so two of them never post to one company at once.
  cfg[zel::pipeline::POSTING_LOCKS] = paths::computer_locks_dir().toStdString();

  // A missing section reads as null here and a mistyped one as whatever it is; both become an
  // empty object, because looking up a key in a string or number would throw.
  if (!cfg["voucher_types"].is_object()) cfg["voucher_types"] = Json::object();
  if (!cfg["voucher_types"].contains("journal")) cfg["voucher_types"]["journal"] = "Journal";
  const Json vtypes = member(settings, "vtypes_by_company");
  if (!company.isEmpty() && vtypes.is_object() && vtypes.contains(company.toStdString())) {
    const Json& names = vtypes.at(company.toStdString());
    // Blank names are skipped: {"journal": "", "sales": "Sales A"} sets only "sales" and keeps the
    // journal name found above.
    if (names.is_object())
      for (const auto& [key, name] : names.items())
        if (!text_of(name).isEmpty()) cfg["voucher_types"][key] = name;
  }
  return cfg;
}

}  // namespace app::services
