/*
 * Repairs a narration by fixed regular-expression substitutions, each working on the result of the
 * one before, so text matching none comes back unchanged.
 */
#include "zel/extractor/lines/narration_clean.h"

#include <QRegularExpression>

#include "zel/pycompat/pyre.h"

namespace zel::extractor {

QString _ocr_narr_clean(const QString& narr) {
  // The lookahead leaves a text of marks alone, such as "---", as it is.
  static const QRegularExpression leading_marks = pyre::compile(QStringLiteral(R"(^[\W_]+(?=[A-Za-z0-9]))"));
  // Digits join only after capitals or one of / : ', so "UPI/123456 789/X" becomes
  // "UPI/123456789/X" while a bare "123456 789" keeps its blank.
  static const QRegularExpression split_number =
      pyre::compile(QStringLiteral(R"(((?:\b[A-Z]{2,}|[/:'])\d{6,})\s(\d{1,10})(?=/|\s|$))"));
  static const QRegularExpression pay_rec_quote = pyre::compile(QStringLiteral(R"(\b(PAY|REC)'(?=\d{6,}))"));
  static const QRegularExpression bang_for_i = pyre::compile(QStringLiteral(R"((?<=[A-Z])!(?=[A-Z\s/]|$))"));
  static const QRegularExpression upi = pyre::compile(QStringLiteral(R"(\bUP[1l|!I]{1,2}/)"));

  QString s = pyre::sub(leading_marks, QString(), narr);
  s = pyre::sub(split_number, QStringLiteral(R"(\1\2)"), s);
  s = pyre::sub(pay_rec_quote, QStringLiteral(R"(\1:)"), s);
  s = pyre::sub(bang_for_i, QStringLiteral("I"), s);
  return pyre::sub(upi, QStringLiteral("UPI/"), s);
}

}  // namespace zel::extractor
