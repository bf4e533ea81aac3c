#include "app/services/notices.h"

#include "app/services/prompts.h"
#include "app/widgets/toast.h"

namespace app::services {

void Notices::toast(const QString& text) const {
  if (_toast) _toast->show_msg(text);
}

void Notices::toast(const QString& text, int ms) const {
  if (_toast) _toast->show_msg(text, ms);
}

void Notices::error(const QString& message) const { prompts().warning(_window, QStringLiteral("Korvane"), message); }

}  // namespace app::services
