#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "app/window_parts.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace app::pages {

using Json = nlohmann::ordered_json;

// The statements opened before, across all clients, newest first; one opens
// again with a double-click, Return/Enter or "Open".
class HistoryPage : public QWidget {
  Q_OBJECT

 public:
  static const QStringList COLS;

  HistoryPage(services::Preferences& prefs, services::Shell& shell, tally_session::TallySession& tally,
      opening::Opening& opening);

  // Rebuilds the client filter and fills the list (each visit of the page).
  Q_INVOKABLE void reload();
  void _fill();
  std::optional<Json> _current() const;
  void open_selected();
  void forget();
  bool eventFilter(QObject* watched, QEvent* event) override;

  QComboBox* who = nullptr;
  QLineEdit* find = nullptr;
  QLabel* count = nullptr;
  QTableWidget* table = nullptr;
  std::vector<Json> rows;

 private:
  services::Preferences& _prefs;
  services::Shell& _shell;
  tally_session::TallySession& _tally;
  opening::Opening& _opening;
};

}  // namespace app::pages
