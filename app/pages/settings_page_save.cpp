// "Save settings" and "Undo changes" of the settings page.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "app/document/document.h"
#include "app/pages/settings_page.h"
#include "app/pages/settings_page_values.h"
#include "app/rows/rows.h"
#include "app/services/clock.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/workspace/workspace.h"
#include "zel/errors.h"
#include "zel/pipeline/session.h"

namespace app::pages {

namespace {
constexpr int SAVED_MS = 3000;
constexpr int TOAST_MS = 2500;
}  // namespace

// Copies the boxes into the settings in memory, applies the bill-wise choice to the open statement
// and writes the file last. The confirmation and the new connection to Tally follow only when that
// write succeeded.
void SettingsPage::save() {
  services::Settings& s = _prefs.settings;
  s["days_before"] = before->value();
  s["days_after"] = after->value();
  // The item data is the value to store; the visible text is only its label.
  s["ocr"] = ocr->currentData().toString().toStdString();
  s["dpi"] = dpi->currentData().toInt();
  s["tesseract_cmd"] = tess->text().trimmed().toStdString();
  s["output_dir"] = out->text().trimmed().toStdString();
  s["bills_on"] = bills_on->isChecked();
  s["finished_kept"] = finished_kept->value();
  // This call is given the settings and not the box, so finished_kept must be stored before it.
  workspace::keep_finished(s);

  if (_line_table.model()) {
    // The line table's model and the session's configuration each hold the bill-wise flag. Both
    // are set before refresh_all(), so the refresh sees the new value in either place.
    _line_table.model()->bills_on = bills_on->isChecked();
    if (_document.session()) {
      auto& cfg = _document.session()->cfg;
      // Indexing by name throws on a JSON value such as a number or a text, so anything but an
      // object is replaced first.
      if (!cfg.contains("bills") || !cfg["bills"].is_object()) cfg["bills"] = services::Settings::object();
      cfg["bills"]["enabled"] = _line_table.model()->bills_on;
    }
    _line_table.model()->refresh_all();
  }

  // Until Tally's lists of the company arrive the boxes hold only the base
  // types (or another company's): storing those would wipe the company's
  // own choices.
  const auto company = s.find("company");
  // Reading a string out of another JSON type would throw. A company of the wrong type therefore
  // counts as no company, and no voucher types are stored.
  const QString name = company != s.end() && company->is_string() ? QString::fromStdString(company->get<std::string>())
                                                                   : QString();
  if (!name.isEmpty() && _tally.lists_company() == name) {
    if (!s.contains("vtypes_by_company") || !s["vtypes_by_company"].is_object())
      s["vtypes_by_company"] = services::Settings::object();
    services::Settings chosen = services::Settings::object();
    // The object is built afresh from the boxes and replaces this company's whole entry, while the
    // entries of other companies stay.
    for (const auto& [key, box] : vt) chosen[key.toStdString()] = box->currentText().toStdString();
    s["vtypes_by_company"][name.toStdString()] = chosen;
  }

  try {
    _prefs.save();
  } catch (const zel::Error& e) {
    _notices.error(QStringLiteral("The settings could not be saved:\n") + e.message());
    return;
  }
  saved->setText(QStringLiteral("\u2713 Settings saved"));
  services::app_clock().single_shot(SAVED_MS, saved, [label = saved] { label->clear(); });
  _notices.toast(QStringLiteral("\u2713  Settings saved"), TOAST_MS);
  _tally.connect_tally();
}

// Undo puts the values held in the settings back into the boxes and writes nothing. Missing keys
// show the defaults, such as 15 days before and 5 after. The Tally address and the look of the
// window are not touched here.
void SettingsPage::_reload() {
  const services::Settings& s = _prefs.settings;
  before->setValue(stored_whole(s, "days_before", 15));
  after->setValue(stored_whole(s, "days_after", 5));
  const int mode = ocr->findData(stored_text(s, "ocr", QStringLiteral("auto")));
  // findData gives -1 for a mode the box does not offer; the first entry is then selected instead
  // of none.
  ocr->setCurrentIndex(mode < 0 ? 0 : mode);
  select_dpi(dpi, s);
  tess->setText(stored_text(s, "tesseract_cmd", {}));
  bills_on->setChecked(stored_flag(s, "bills_on"));
  out->setText(stored_output(s, _prefs.default_output()));
  finished_kept->setValue(workspace::finished_kept(s));
  // Filling the voucher type boxes again also drops choices that were not saved.
  load_vtypes();
  saved->clear();
}

}  // namespace app::pages
