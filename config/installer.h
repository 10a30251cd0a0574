// The five functions of the ODBC installer library, resolved from unixODBC's
// libodbcinst on first use and kept for the life of the process. When the library
// or one of its functions is missing, the failure is written to the debug log and
// the call fails.
#pragma once

namespace rz {

/// SQLGetPrivateProfileString(section, key, default, buffer, size, file): the
/// length read, or -1 when the function is not available.
int InstallerGetString(const char* section, const char* key, const char* defaultValue, char* buffer,
                       int size, const char* file);
/// SQLWritePrivateProfileString; false on failure.
bool InstallerWriteString(const char* section, const char* key, const char* value,
                          const char* file);
/// SQLWriteDSNToIni(name, driver); false on failure.
bool InstallerWriteDsn(const char* name, const char* driver);
/// SQLRemoveDSNFromIni(name); false on failure.
bool InstallerRemoveDsn(const char* name);
/// SQLValidDSN(name); false when invalid or not available.
bool InstallerValidDsn(const char* name);

/// Name of the installer library this platform loads.
inline constexpr const char* kInstallerLibrary = "libodbcinst.so.2";

/// Test hook: the library to load instead (null restores the default) and a
/// reset of what was loaded.
void SetInstallerLibraryForTesting(const char* path);

}  // namespace rz
