#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "zel/decimal/decimal.h"

// The readable one-line form of records in logs: Type(field=value, ...), texts
// quoted, absent values as None.
namespace zel::record_text {

QString quoted(const QString& text);
QString value(const QString& text);
QString value(const QStringList& texts);
QString value(const Decimal& amount);
QString value(const std::optional<Decimal>& amount);
QString value(const QDate& date);
QString value(const std::optional<QDate>& date);
QString value(bool flag);
QString value(const std::optional<bool>& flag);
QString value(int number);
QString value(double number);
QString value(const nlohmann::ordered_json& map);

QString record(const char* type, std::initializer_list<std::pair<const char*, QString>> fields);

}  // namespace zel::record_text
