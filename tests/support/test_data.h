#pragma once
// Where the tests' checked-in files lie. The folder is compiled into one file
// only, so a checkout in another folder reuses every other compiled object.
#include <QString>

namespace fixtures {

// The path of `relative` under the tests' data folder ("sheets/x.xls").
QString test_data(const QString& relative);

}  // namespace fixtures
