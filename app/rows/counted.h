#pragma once
#include <QString>
#include <QStringView>

// Counts as the window writes them: the number and its noun, the noun in the
// singular for one only ("1 line", "0 lines", "12 lines").
namespace app::rows {

// `many` is for a noun whose plural is not `one` with an "s" ("1 match", "3 matches").
QString counted(long long n, QStringView one, QStringView many = {});

}  // namespace app::rows
