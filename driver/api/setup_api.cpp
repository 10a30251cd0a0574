// The driver's own small exports besides the ODBC functions: the setup entry
// point that the installer calls, the dialog procedure of the setup editor, and
// LoadByOrdinal.
#include <odbcinst.h>

#include <cstdint>

#include "config/data_source_settings.h"
#include "driver/entry.h"

extern "C" {

/// Adds, configures or removes a data source from an attribute list.
RZ_EXPORT BOOL INSTAPI ConfigDSN(HWND hwnd, WORD request, LPCSTR driver, LPCSTR attributes) {
  try {
    return rz::ConfigDSN(hwnd, request, driver, attributes) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

/// Dialog procedure of the one-page setup editor. The library opens no windows
/// on this platform, so no message is ever processed here.
RZ_EXPORT std::intptr_t dlgSetup(void*, unsigned int, std::uintptr_t, std::intptr_t) {
  return 0;
}

/// Exported for callers that resolve the library by ordinal; does nothing.
RZ_EXPORT void LoadByOrdinal() {}

}  // extern "C"
