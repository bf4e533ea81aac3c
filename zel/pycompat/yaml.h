#pragma once
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>

// YAML files read and written with the scalar meanings of YAML 1.1, the ones
// customers' files were written for: unquoted yes/no/on/off are truth values,
// 0x1F and 017 are numbers, ~ and an empty value are null.
namespace zel::yaml {

// Parses one YAML document (UTF-8). An empty document gives null. A syntax
// error, text that is not UTF-8 or more than one document raises ValueError
// naming `source` and the line.
nlohmann::ordered_json parse(const QByteArray& utf8, const QString& source);

// The value a plain (unquoted) scalar stands for.
nlohmann::ordered_json resolve_plain(const std::string& text);

// Block-style YAML of `value`, map keys in their order, characters outside
// ASCII written as they are; texts that would read back as another type are
// quoted.
QByteArray dump(const nlohmann::ordered_json& value);

}  // namespace zel::yaml
