#pragma once
#include <QString>

namespace app::theme {

// The application stylesheet, built from the active tokens.
QString qss();

}  // namespace app::theme
