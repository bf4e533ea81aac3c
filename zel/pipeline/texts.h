#pragma once
#include <QDate>
#include <QString>

#include "zel/decimal/decimal.h"

// How the pipeline writes dates and amounts in the texts it shows.
namespace zel::pipeline {

// dd-mm-yyyy.
QString day(const QDate& d);
// Two decimals, western groups of three: 1,234,567.89.
QString amount_text(const Decimal& d);

}  // namespace zel::pipeline
