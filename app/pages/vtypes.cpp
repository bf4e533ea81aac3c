/*
 * Fills the voucher type boxes of the settings page for the current company and decides which name
 * each one shows. The company and its saved choices come from the preferences, the voucher types
 * from the Tally session. For each box a list of names is built first and the selection is then
 * picked out of that list, so a saved name that has gone from Tally is passed over. The settings
 * are only read here; SettingsPage::save() stores what the boxes show.
 */
#include "app/pages/vtypes.h"

#include <QComboBox>
#include <QLabel>
#include <algorithm>

#include "app/pages/settings_page.h"
#include "app/services/preferences.h"
#include "app/tally_session/tally_session.h"
#include "zel/config/config.h"

namespace app::pages {

namespace {

using Json = nlohmann::ordered_json;

// A map that is no object and a missing key both give an empty text, which vtype_choice skips.
// Callers can therefore pass on whatever type the settings held.
QString text_in(const Json& map, const QString& key) {
  if (!map.is_object()) return {};
  const auto it = map.find(key.toStdString());
  return it == map.end() ? QString() : zel::config::text_of(*it);
}

}  // namespace

const std::vector<VtypeKind> VTYPE_KINDS = {
    {QStringLiteral("payment"), QStringLiteral("Money out (Payment)"), QStringLiteral("Payment")},
    {QStringLiteral("receipt"), QStringLiteral("Money in (Receipt)"), QStringLiteral("Receipt")},
    {QStringLiteral("contra"), QStringLiteral("Cash & own-bank transfers (Contra)"), QStringLiteral("Contra")},
    {QStringLiteral("journal"), QStringLiteral("Journal"), QStringLiteral("Journal")},
};

// With "Bank Payment" under "Payment" and "Sales" under "Sales", the base "Payment" gives
// "Payment", "Bank Payment". An empty map gives the base alone, so the list always has an entry.
QStringList vtype_names(const zel::tally::NameMap& tally_vtypes, const QString& base) {
  QStringList names;
  for (const auto& [name, parent] : tally_vtypes)
    if (parent.toLower() == base.toLower()) names.append(name);
  std::sort(names.begin(), names.end());
  // Added after the sort, so that a missing base stands first and not in its alphabetical place.
  if (!names.contains(base)) names.prepend(base);
  return names;
}

// If the saved name "Old Payment" is no longer in the list and none is configured, the base is
// chosen. For an empty list, value(0) gives an empty text where first() would not be allowed.
QString vtype_choice(const QStringList& names, const QString& saved, const QString& configured, const QString& base) {
  for (const QString& wanted : {saved, configured, base})
    if (!wanted.isEmpty() && names.contains(wanted)) return wanted;
  return names.value(0);
}

void SettingsPage::load_vtypes() {
  const QString company = text_in(_prefs.settings, QStringLiteral("company"));
  const auto by_company = _prefs.settings.find("vtypes_by_company");
  // value() throws on anything but an object, hence the check before it. The company's own entry
  // may still be of another type; text_in deals with that.
  const Json saved = by_company != _prefs.settings.end() && by_company->is_object() && !company.isEmpty()
                         ? by_company->value(company.toStdString(), Json::object())
                         : Json::object();
  const auto configured = _prefs.cfg.find("voucher_types");
  const Json defaults = configured != _prefs.cfg.end() ? *configured : Json::object();

  // Lists of another company (the new one's are still on their way) offer
  // nothing for this one.
  const std::optional<QString>& lists_company = _tally.lists_company();
  // Lists not tied to a company yet are used as they are; only those of a different company are
  // held back, which leaves each box with its base type.
  const bool own_lists = !lists_company || *lists_company == company;
  const zel::tally::NameMap none;
  for (const auto& [key, box] : vt) {
    const QString base = box->property("base").toString();
    const QStringList names = vtype_names(own_lists ? _tally.tally_vtypes() : none, base);
    // Clearing and refilling a box changes its current entry, which would otherwise be signalled
    // like a choice made by the user.
    box->blockSignals(true);
    box->clear();
    box->addItems(names);
    box->setCurrentText(vtype_choice(names, text_in(saved, key), text_in(defaults, key), base));
    box->blockSignals(false);
  }
  // The label shows markup, so a company name such as "A <B> & Co" must be escaped to appear as
  // written.
  vt_company->setText(company.isEmpty()
                          ? QStringLiteral("Connect to Tally to load the company's voucher types.")
                          : QStringLiteral("For company: <b>") + company.toHtmlEscaped() + QStringLiteral("</b>"));
}

}  // namespace app::pages
