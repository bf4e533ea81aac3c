#pragma once
#include <QString>

namespace zel::version {

// YY.MM.NN: year, month and the release number within that month.
inline constexpr const char* VERSION = "26.11.09";

// "26.10.01" -> "26.10.1.0", the four-number form Windows file versions need.
QString windows_file_version(const QString& version = QString::fromLatin1(VERSION));

// True in the delivered build, false in a development run.
bool is_built();

}  // namespace zel::version
