#pragma once
#include <QObject>
#include <map>
#include <optional>
#include <vector>

class QHeaderView;
class QTableView;

// The register's columns share the grid's width: on a laptop at 125 or 150 %
// the narration, the date, the ledger and the voucher give up width together,
// down to what still tells a line apart, so that the amounts, the balance and
// the status stay on the screen. Where even that is too wide the voucher
// column gives way (its type shows in the mapping dialog). The amounts and
// the status keep their widths: an amount is never cut, nor a status word.
// A width given up is the room's doing, not the user's: the width the user
// wants is kept and comes back with the room.
namespace app::statement_page {

struct ColumnWish {
  int column = 0;
  int want = 0;   // the width asked for
  int least = 0;  // below this the column no longer tells lines apart
};

// The widths, by column, that fit `room`: each wish as asked when they all
// fit; otherwise each gives up in proportion to what it can give, never below
// its least (then the room is simply too small).
std::map<int, int> shared_widths(const std::vector<ColumnWish>& wishes, int room);

class ColumnRoom : public QObject {
 public:
  // Watches `grid`'s width and its heading's sections from now on.
  explicit ColumnRoom(QTableView* grid);

  // The width the user or the saved layout gave `column`, while the room has
  // it narrower; none while it has its own width.
  std::optional<int> wanted(int column) const;
  // Shares the grid's width again.
  void share();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resized(int column, int size);
  void share_soon();
  int least(int column) const;

  QTableView* _grid;
  QHeaderView* _header;
  std::map<int, int> _wanted;
  bool _sharing = false;
  bool _asked = false;  // a share is on its way
  bool _voucher_gave_way = false;
};

}  // namespace app::statement_page
