// What the settings page's buttons and instant choices do.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <memory>

#include "app/installation/paths.h"
#include "app/login/sign_in_dialog.h"
#include "app/login/users.h"
#include "app/pages/settings_page.h"
#include "app/pages/settings_page_values.h"
#include "app/services/job_runner.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/tally_session/tally_session.h"

namespace app::pages {

void SettingsPage::_save_address() {
  static const QRegularExpression scheme(QStringLiteral("^https?://"));
  static const QRegularExpression name_rule(QStringLiteral("^(localhost|[a-z0-9][a-z0-9.-]{0,252})$"));
  // Lowercasing comes first because both patterns know only small letters.
  QString host = thost->text().trimmed().toLower();
  if (host.isEmpty()) host = QStringLiteral("localhost");
  host.remove(scheme);
  host = host.section(u'/', 0, 0).section(u':', 0, 0);
  if (!name_rule.match(host).hasMatch()) {
    _notices.error(QStringLiteral("Enter an IP address (e.g. 192.168.1.5) or a computer name."));
    return;
  }
  thost->setText(host);
  // The default address is kept as two missing keys, which stored_host and stored_port read back
  // as localhost and 9000.
  if (host == u"localhost" && tport->value() == 9000) {
    _prefs.settings.erase("tally_host");
    _prefs.settings.erase("tally_port");
  } else {
    _prefs.settings["tally_host"] = host.toStdString();
    _prefs.settings["tally_port"] = tport->value();
  }
  _prefs.save();
  _tally._conn_clicked();
}

void SettingsPage::_reset_cache() {
  const int cleared = paths::clear_ocr_cache();
  cache_msg->setText(QStringLiteral("Cleared ") + QString::number(cleared) +
                     QStringLiteral(" saved page reading(s). Open the statement again to read it fresh."));
}

void SettingsPage::_change_pw() {
  // The lambda holds its own copy of the folder path and makes the Users object only when it is
  // called.
  login::ask_change_password([folder = paths::data_dir()] { return std::make_shared<login::Users>(folder); },
                             _jobs, this);
}

void SettingsPage::_pick_file(QLineEdit* edit) {
  const QStringList chosen = services::prompts().open_files(
      this, {QStringLiteral("Choose program"), QString(), QStringLiteral("Programs (*.exe);;All files (*)")});
  // A cancelled dialog leaves the box as it was. A chosen path only fills the box; save() is what
  // stores it.
  if (!chosen.isEmpty() && !chosen.first().isEmpty()) edit->setText(chosen.first());
}

void SettingsPage::_pick_dir(QLineEdit* edit) {
  // The dialog starts in the folder the box stands for, so with an empty box it starts in the
  // default folder.
  const QString folder = services::prompts().folder(
      this, {QStringLiteral("Choose folder"), output_folder(edit->text(), _prefs.default_output())});
  if (!folder.isEmpty()) edit->setText(folder);
}

}  // namespace app::pages
