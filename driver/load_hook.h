// The driver module's own identity, recorded once when the library is loaded.
#pragma once

#include <string>

namespace rz {

/// Path of the loaded driver library (empty before the load hook ran).
const std::string& DriverModulePath();

}  // namespace rz
