#pragma once
#include <QFont>

// The fonts the window's parts draw amounts with.
namespace app::theme {

// The interface font with tabular, lining figures so amounts line up.
QFont money_font(double pt = 9.75);

// Switches tabular and lining figures on in `f` where the toolkit can.
QFont& tabular(QFont& f);

}  // namespace app::theme
