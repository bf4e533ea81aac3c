#pragma once
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

#include "app/window_parts.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace app::pages {

// The Settings page: voucher types per Tally company, the matching window,
// bill-wise receipts, scanned-PDF reading, the report folder, the look of the
// window, the sign-in password and the Tally diagnosis.
class SettingsPage : public QWidget {
  Q_OBJECT

 public:
  static const std::vector<std::pair<QString, QString>> OCR_MODES;  // (stored value, label)
  static const std::vector<std::pair<int, QString>> DPI;            // (stored value, label)
  static constexpr int DEFAULT_DPI = 300;

  SettingsPage(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      const services::Opener& opener, services::JobRunner& jobs, tally_session::TallySession& tally,
      statement_page::LineTable& line_table);

  // Building blocks of the page.
  static QLabel* _group(const QString& title);
  std::pair<QWidget*, QVBoxLayout*> _card(const QString& title);
  QLabel* _help(const QString& html);
  QSpinBox* _spin(int value, int lo, int hi);

  // Voucher types of the current company (vtypes.cpp).
  Q_INVOKABLE void load_vtypes();
  // Save and undo (settings_page_save.cpp).
  Q_INVOKABLE void save();
  void _reload();
  // Actions (settings_page_actions.cpp).
  void _save_address();
  void _reset_cache();
  void _change_pw();
  void _pick_file(QLineEdit* edit);
  void _pick_dir(QLineEdit* edit);

 signals:
  // The user chose a theme or a display density, or asked for a diagnosis.
  void theme_chosen(const QString& mode);
  void density_chosen(const QString& density);
  void diagnosis_asked();

 public:
  QLineEdit* thost = nullptr;
  QSpinBox* tport = nullptr;
  std::vector<std::pair<QString, QComboBox*>> vt;  // kind key -> box; each box's property "base"
  QLabel* vt_company = nullptr;
  QSpinBox* before = nullptr;
  QSpinBox* after = nullptr;
  QCheckBox* bills_on = nullptr;
  QComboBox* ocr = nullptr;
  QComboBox* dpi = nullptr;
  QLineEdit* tess = nullptr;
  QPushButton* reset_cache = nullptr;
  QLabel* cache_msg = nullptr;
  QLineEdit* out = nullptr;
  QSpinBox* finished_kept = nullptr;
  QComboBox* theme_cb = nullptr;
  QComboBox* density = nullptr;
  QComboBox* start_view = nullptr;
  QLabel* saved = nullptr;
  QPlainTextEdit* diag_out = nullptr;
  QPushButton* diag_copy = nullptr;

 private:
  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  const services::Opener& _opener;
  services::JobRunner& _jobs;
  tally_session::TallySession& _tally;
  statement_page::LineTable& _line_table;

  void build_tally(QVBoxLayout* body);
  void build_statements(QVBoxLayout* body);
  void build_appearance(QVBoxLayout* body);
  void build_support(QVBoxLayout* body);
};

}  // namespace app::pages
