// Environments, modes, logon and the callback table. A local logon always
// succeeds; a file server (modes 12-14, 23) is not reachable yet, so connecting
// to one answers a network error.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kvlio/handles.h"
#include "kvlio/kvlio.h"

using namespace rz::kv;

namespace {

// The seven modes stored as integers; the two KVSetEnvMode overloads turn a value given in the
// other form into this one before storing it.
bool IsIntMode(int mode) {
  switch (mode) {
    case kKvModeBurst:
    case kKvModeDirtyReads:
    case kKvModeOdbc:
    case kKvModeReadOnly:
    case kKvModePort:
    case kKvModeCacheSize:
    case kKvModeCompression:
      return true;
    default:
      return false;
  }
}

// The modes stored as text; KVGetEnvMode answers for these with the length of the stored text, not
// the text itself.
bool IsTextMode(int mode) {
  switch (mode) {
    case kKvModeDirectory:
    case kKvModePrefixList:
    case kKvModeViewDll:
    case kKvModeHost:
    case kKvModeCompany:
    case kKvModeUser:
    case kKvModePassword:
    case kKvModeSid:
      return true;
    default:
      return false;
  }
}

// Writes at most 255 bytes plus the terminator, so the caller's reply buffer must hold 256; a null
// reply is skipped.
void Reply(char* reply, const std::string& text) {
  if (!reply) return;
  std::snprintf(reply, 256, "%s", text.c_str());
}

// Gives kKvLocalRights to any known environment whatever user, password or other arguments are
// passed, and -1 for an unknown environment.
int LocalAccessCheck(int env, const char*, const char*, const char*, const char*, const char*,
                     const char*) {
  return FindEnv(env) ? kKvLocalRights : -1;
}

}  // namespace

// Only the fifth slot, the access check, is filled; the other callbacks stay null.
const KvkCallbackTable kvk_callback = {nullptr, nullptr, nullptr, nullptr, &LocalAccessCheck};

int KVK_AllocEnv() {
  return NewEnv();
}

// Environment 0 is refused before FreeEnv is asked; 0 means freed, -1 means not.
int KVK_DeAllocEnv(int env) {
  return env != 0 && FreeEnv(env) ? 0 : -1;
}

int KVSetEnvMode(int env, int mode, int value) {
  auto state = FindEnv(env);
  if (!state) return -1;
  // An integer for a text mode is stored as its decimal text, e.g. 8080 becomes "8080". The
  // overloads call each other at most once, since each checks the other mode set first; a mode in
  // neither set gives -1.
  if (IsTextMode(mode)) return KVSetEnvMode(env, mode, std::to_string(value).c_str());
  if (!IsIntMode(mode)) return -1;
  std::lock_guard<std::mutex> lock(state->mutex);
  state->intModes[mode] = value;
  return 0;
}

int KVSetEnvMode(int env, int mode, const char* value) {
  auto state = FindEnv(env);
  if (!state) return -1;
  // Text for an integer mode goes through atoi, so null or non-numeric text stores 0.
  if (IsIntMode(mode)) return KVSetEnvMode(env, mode, value ? std::atoi(value) : 0);
  if (!IsTextMode(mode)) return -1;
  std::lock_guard<std::mutex> lock(state->mutex);
  // A null value is kept as empty text.
  state->textModes[mode] = value ? value : "";
  return 0;
}

namespace {

// The data directory must be a folder with a dictionary in it.
int CheckDataDirectory(EnvState* state) {
  // An empty directory mode means the current folder "."; the results are -1 when stat fails, -2
  // when it is not a folder, -3 when it holds no regular dictionary file, each with a message on
  // the environment.
  const std::string dir = state->TextMode(kKvModeDirectory);
  const std::string shown = dir.empty() ? std::string(".") : dir;
  struct stat st {};
  if (stat(shown.c_str(), &st) != 0) {
    state->SetMessage("data directory '" + shown + "': " + std::strerror(errno));
    return -1;
  }
  if (!S_ISDIR(st.st_mode)) {
    state->SetMessage("data directory '" + shown + "' is not a folder");
    return -2;
  }
  const std::string dictionary = shown + "/" + kKvDictionaryName;
  if (stat(dictionary.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    state->SetMessage("data directory '" + shown + "' holds no " + kKvDictionaryName);
    return -3;
  }
  return 0;
}

}  // namespace

int KVGetEnvMode(int env, int mode) {
  auto state = FindEnv(env);
  if (!state) return -1;
  switch (mode) {
    // These four modes are answered before the stored ones; connect always fails with the negated
    // network error and a message naming the host.
    case kKvModeVersion:
      return kKvLibraryVersion;
    case kKvModeServerCheck:
      return 0;
    case kKvModeConnect:
      state->SetMessage("connect: the file server '" + state->TextMode(kKvModeHost) +
                        "' is not reachable");
      return -kKvErrNetwork;
    case kKvModeDataCheck:
      return CheckDataDirectory(state.get());
    default:
      break;
  }
  if (IsIntMode(mode)) return state->IntMode(mode);
  if (IsTextMode(mode)) return static_cast<int>(state->TextMode(mode).size());
  return -1;
}

int KVLogon(int env, const char* user, const char*, const char*, const char*, int*,
            const char* directory, int, int, int* logonId, char* reply) {
  auto state = FindEnv(env);
  if (!state) {
    Reply(reply, "Logon failed: unknown environment");
    return 0;
  }
  // Any host set at all makes the logon fail with 0, since no file server is reached.
  if (!state->TextMode(kKvModeHost).empty()) {
    Reply(reply, "Network error");
    state->SetMessage("logon: the file server is not reachable");
    return 0;
  }
  // A non-empty directory argument wins over the environment's directory mode; neither is checked
  // here.
  std::string dir = directory && *directory ? directory : state->TextMode(kKvModeDirectory);
  int id = NewLogon(env, dir);
  if (logonId) *logonId = id;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->loggedOn = true;
  }
  Reply(reply, std::string("Logged on") + (user && *user ? std::string(" as ") + user : ""));
  return 1;
}

// Gives back the logon id only when that logon belongs to `env`; otherwise 0.
int KVRequestHandle(int env, int* logonId) {
  if (!logonId) return 0;
  auto logon = FindLogon(*logonId);
  return logon && logon->env == env ? *logonId : 0;
}

// Only the loggedOn flag is cleared; logon handles live on until KVFreeHandle.
int KVLogoff(int env, const char*, const char*, const char*, const char*, int*, int*, char* reply) {
  auto state = FindEnv(env);
  if (!state) return 0;
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->loggedOn = false;
  }
  Reply(reply, "Logged off");
  return 1;
}

int KVFreeHandle(int hLogon) {
  return FreeLogon(hLogon) ? 0 : -1;
}

int KVGetErrorText(int env, char* buffer, int size) {
  auto state = FindEnv(env);
  std::string text;
  if (state) {
    std::lock_guard<std::mutex> lock(state->mutex);
    text = state->lastMessage;
  }
  // The text is cut to size-1 bytes, but the full length is returned, so a result of size or more
  // tells the caller it was truncated.
  if (buffer && size > 0) std::snprintf(buffer, size, "%s", text.c_str());
  return static_cast<int>(text.size());
}
