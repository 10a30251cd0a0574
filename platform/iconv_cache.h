// iconv descriptors kept per thread and per pair of code-page names, so that
// converting a value opens nothing after the first use. A connection is used by
// one thread at a time and every thread has its own descriptors, so none is ever
// shared between threads.
#pragma once

#include <iconv.h>

namespace rz {

/// The descriptor from code page `from` to code page `to`, reset to its initial
/// state; null when iconv knows either name not. A thread keeps eight pairs open;
/// the oldest is closed beyond that.
iconv_t CachedIconv(const char* to, const char* from);

}  // namespace rz
