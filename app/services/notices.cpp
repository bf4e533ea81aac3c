/*
 * Hands notes to the toast sink, dropping them while none is set, and sends errors through the
 * replaceable prompts.
 */
#include "app/services/notices.h"

#include "app/services/prompts.h"

namespace app::services {

void Notices::toast(const QString& text) const {
  if (_show) _show(text, std::nullopt);
}

void Notices::toast(const QString& text, int ms) const {
  if (_show) _show(text, ms);
}

void Notices::error(const QString& message) const { prompts().warning(_window, QStringLiteral("Korvane"), message); }

}  // namespace app::services
