/*
 * Tells loan schedules from settlement statements by exact, case-sensitive field names, with a
 * date column required for either kind.
 */
#include "zel/extractor/layout/schedule_kinds.h"

namespace zel::extractor {

const std::vector<std::pair<QString, QStringList>> SCHEDULE_FIELDS = {
    {QStringLiteral("loan"),
     {QStringLiteral("principal"), QStringLiteral("interest"), QStringLiteral("emi"),
      QStringLiteral("outstanding")}},
    {QStringLiteral("settlement"),
     {QStringLiteral("gross"), QStringLiteral("fee"), QStringLiteral("gst"), QStringLiteral("refund"),
      QStringLiteral("net")}},
};

std::optional<QString> schedule_kind(const QStringList& names) {
  const auto has = [&names](const char* field) { return names.contains(QLatin1String(field)); };
  if (!has("date")) return std::nullopt;
  // Beside a date, "emi" alone makes a loan, while "principal" and "interest" count only together:
  // date, principal and outstanding give no kind.
  if (has("emi") || (has("principal") && has("interest"))) return QStringLiteral("loan");
  if (has("gross") && has("net")) return QStringLiteral("settlement");
  return std::nullopt;
}

}  // namespace zel::extractor
