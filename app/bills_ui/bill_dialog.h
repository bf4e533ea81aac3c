#pragma once
#include <QComboBox>
#include <QDialog>
#include <QFutureWatcher>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <optional>
#include <vector>

#include "zel/books/bills.h"
#include "zel/statement/models.h"

// The receipt bill allocation dialog: one bank receipt spread over the
// outstanding bills of a bill-wise party, as the user ticks them.
namespace app::bills_ui {

// The bill table's headings by column; column 0 holds the tick.
extern const QStringList COLS;

class BillDialog : public QDialog {
 public:
  // The party's open bills, oldest first; throws with a message for the user
  // when Tally cannot give them. Runs on a worker thread, so it must touch no
  // widget and hold only what it was built with.
  using Fetch = std::function<std::vector<zel::bills::Bill>(const QString& party)>;

  // Reads the line's own ledger's bills at once when it has one.
  BillDialog(const zel::models::Match& m, const QStringList& parties, Fetch fetch, QWidget* parent = nullptr);

  // Reads the party box's party's bills. The read runs off the window thread;
  // until it ends the buttons that act on bills are disabled and a second
  // read cannot start.
  void load();
  // Whether a read is under way.
  bool reading() const { return reading_; }

  std::vector<zel::bills::Bill> _picked() const;
  // The receipt spread over the ticked bills, for the party whose bills are
  // listed; none without a party or without a share for any bill.
  std::optional<zel::bills::Allocation> allocation() const;
  void _toggle(int row);
  void _ticked(QTableWidgetItem* item);
  void _filter(const QString& text);
  void clear();
  void _summary();
  void _confirm();
  void _remove();

  const zel::models::Match& m;
  Fetch fetch;
  zel::Decimal amount;
  std::vector<zel::bills::Bill> bills;
  std::optional<zel::bills::Allocation> result_alloc;
  bool removed = false;
  QComboBox* party = nullptr;
  QPushButton* load_btn = nullptr;
  QLineEdit* search = nullptr;
  QTableWidget* table = nullptr;
  QLabel* info = nullptr;
  QLabel* s_alloc = nullptr;
  QLabel* s_left = nullptr;
  QLabel* s_state = nullptr;
  QPushButton* ok = nullptr;
  QPushButton* clear_btn = nullptr;
  QPushButton* cancel_btn = nullptr;
  QPushButton* remove_btn = nullptr;  // only when the line already has a bill choice
  QString loaded_for;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Read {
    QString party;
    std::vector<zel::bills::Bill> bills;
    std::optional<QString> error;
  };
  void _loaded(const Read& read);
  void set_reading(bool on);

  QFutureWatcher<Read>* watcher_ = nullptr;
  bool reading_ = false;
};

}  // namespace app::bills_ui
