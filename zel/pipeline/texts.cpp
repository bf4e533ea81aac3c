/*
 * Formats dates and amounts for display; an invalid date becomes empty text.
 */
#include "zel/pipeline/texts.h"

namespace zel::pipeline {

QString day(const QDate& d) { return d.toString(QStringLiteral("dd-MM-yyyy")); }

QString amount_text(const Decimal& d) { return d.fixed(2, true); }

}  // namespace zel::pipeline
