#pragma once
#include <QTableView>
#include <vector>

// Money is never cut off: a table's amount columns are kept at least as wide
// as the widest amount its model holds, measured with the font each cell is
// drawn in, and stay so when the model is reset or the user drags a border.
// The stretching column takes whatever room is left.
namespace app::widgets {

// The width the column needs to show every one of its cells and its heading
// whole. Rows the view's filter hides count too, so a filter never changes it.
int money_column_need(const QTableView& view, int column);

// Sizes `columns` to their need now and again whenever the rows are replaced
// or added to; a width the user chose (a drag, a restored layout) is kept
// unless an amount needs more, and a drag narrower than the need snaps back.
void keep_money_whole(QTableView* view, std::vector<int> columns);

}  // namespace app::widgets
