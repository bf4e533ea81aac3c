#pragma once

// The register's column numbers that the shared widgets and delegates need.
namespace app::rows {

inline constexpr int C_SEL = 0;
inline constexpr int C_LEDGER = 7;
inline constexpr int C_VTYPE = 8;
inline constexpr int C_STATUS = 9;

}  // namespace app::rows
