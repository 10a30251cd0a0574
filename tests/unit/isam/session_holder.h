// What a connection keeps of the storage layer, for the storage tests that open
// sessions without a connection: the session and the access mode it was opened with.
#pragma once

#include <cstdint>

#include "isam/session.h"

namespace rz::test {

struct SessionHolder {
  IsamSession* session = nullptr;
  std::uint32_t accessMode = 0;
};

}  // namespace rz::test
