// Rows as a database's own client renders them, NULL as nullopt.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace voskel::test {

using RawRow = std::vector<std::optional<std::string>>;
using RawRows = std::vector<RawRow>;

}  // namespace voskel::test
