#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/window_parts.h"

class QBoxLayout;
class QFrame;
class QLabel;
class QTableWidget;

namespace zel::models {
struct StatementTxn;
}

namespace app::pages {

// The editor of the learned keyword rules of the current client (or the
// shared ones without a client), with each rule's hits on the open statement.
class RulesPage : public QWidget {
  Q_OBJECT

 public:
  static const QStringList COLS;
  static constexpr double BROAD_SHARE = 0.2;
  // Hidden data of a row's keyword cell (column 1).
  static constexpr int RAW_MATCH_ROLE = Qt::UserRole;   // the stored pattern; null for a new row
  static constexpr int BUILT_KW_ROLE = Qt::UserRole + 1;  // the keyword the row was built with
  static constexpr int STORED_ROLE = Qt::UserRole + 2;    // the whole stored rule as JSON text; null for a new row

  RulesPage(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      const services::Opener& opener, services::Shell& shell, tally_session::TallySession& tally,
      statement_page::LineTable& line_table);

  // Rebuilds the table from the learned-rules file. Unsaved edits of the
  // same, unchanged file are kept; otherwise the user is asked whether to
  // save them before they are replaced.
  Q_INVOKABLE void reload();
  void save();
  void add_row();
  void delete_selected();
  void _append(const QString& kw, const QString& direction, const QString& ledger, const QString& vt,
               const QString& group, const std::optional<QString>& raw_match = std::nullopt, bool active = true,
               const nlohmann::ordered_json& stored = nullptr);
  std::vector<const zel::models::StatementTxn*> _lines() const;

  // Rule hits and assessment (rule_hits.cpp).
  std::optional<std::vector<const zel::models::StatementTxn*>> _hits(const QString& match,
                                                                     const QString& direction) const;
  void _assess(int r, const QString& kw, const QString& match, const QString& direction);
  void test_selected();

  // The rules of the table as they will be written: each row's stored rule
  // with the row's edits laid over it; rows without keyword (or a ledger it
  // did not already lack) are left out.
  nlohmann::ordered_json rules_from_table() const;
  // Edits not saved yet.
  bool dirty() const { return dirty_; }

  QLabel* count = nullptr;
  QTableWidget* table = nullptr;

 signals:
  void changed();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  const services::Opener& _opener;
  services::Shell& _shell;
  tally_session::TallySession& _tally;
  statement_page::LineTable& _line_table;

  void mark_dirty();
  // The line above the table: the rules saved and built in, those that need
  // checking, and whether there are changes not saved yet.
  void _count_line();
  // The count line beside the page's buttons while its words fit there, over them otherwise.
  void _arrange_bar();
  void write_rules(const QString& path, const nlohmann::ordered_json& rules);

  QFrame* _panel = nullptr;
  QBoxLayout* _bar = nullptr;
  QBoxLayout* _actions = nullptr;
  bool dirty_ = false;
  bool building_ = false;
  std::size_t saved_rules_ = 0;
  // The file the table shows, its bytes when read (none: no file) and
  // whether it could be read at all.
  QString loaded_path_;
  std::optional<QByteArray> loaded_bytes_;
  bool load_failed_ = false;
};

}  // namespace app::pages
