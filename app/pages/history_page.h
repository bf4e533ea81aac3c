#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace app::main {
class MainWindow;
}

namespace app::pages {

using Json = nlohmann::ordered_json;

// The statements opened before, across all clients, newest first; one opens
// again with a double-click, Return/Enter or "Open".
class HistoryPage : public QWidget {
  Q_OBJECT

 public:
  static const QStringList COLS;

  explicit HistoryPage(main::MainWindow* main);

  // Rebuilds the client filter and fills the list (each visit of the page).
  Q_INVOKABLE void reload();
  void _fill();
  std::optional<Json> _current() const;
  void open_selected();
  void forget();
  bool eventFilter(QObject* watched, QEvent* event) override;

  main::MainWindow* main;
  QComboBox* who = nullptr;
  QLineEdit* find = nullptr;
  QLabel* count = nullptr;
  QTableWidget* table = nullptr;
  std::vector<Json> rows;
};

}  // namespace app::pages
