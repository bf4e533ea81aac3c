#pragma once
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>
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

// What the page reads and changes of the remembered statements: the client
// workspaces' history, status and forget operations.
struct HistorySource {
  std::function<std::vector<Json>(Json& settings)> history;
  std::function<std::pair<QString, QString>(const Json& entry)> state;  // (status text, colour key)
  std::function<void(Json& settings, const QString& cid, const QString& path)> forget;
};

// The statements opened before, across all clients, newest first; one opens
// again with a double-click, Return/Enter or "Open".
class HistoryPage : public QWidget {
  Q_OBJECT

 public:
  static const QStringList COLS;

  explicit HistoryPage(main::MainWindow* main, HistorySource source = {});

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

 private:
  HistorySource source_;
};

}  // namespace app::pages
