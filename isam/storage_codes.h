// Storage-layer message ids (1-197) used by the stored field forms; the texts are
// in the message table (resources/message_table.cpp).
#pragma once

#include "resources/messages.h"

namespace rz {

inline constexpr ErrorCode kMsgDataTruncated = 2;      // "Data truncated", a warning
inline constexpr ErrorCode kMsgInvalidDate = 9;        // "Invalid Date contents"
inline constexpr ErrorCode kMsgTypeNotSupported = 15;  // "Data type is not supported ..."
inline constexpr ErrorCode kMsgNumberMismatch = 22;    // "Number doesn't match the definition."

}  // namespace rz
