// kvtool create: keyed files from the [layout] sections of a definition file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "kvlio/definitions.h"
#include "kvlio/file_probe.h"
#include "kvlio/kvlio.h"
#include "kvlio/paths.h"
#include "platform/text.h"
#include "tools/commands.h"

namespace rz::tools {
namespace {

// True when `path` names a place inside `base` (after "." and ".." are
// resolved by their text): a definition's file may not reach outside the
// folder it is created in.
bool Inside(const std::string& base, const std::string& path) {
  // Both paths are made absolute and normalized by text alone, so "." and ".." are resolved but
  // symbolic links are not followed.
  std::filesystem::path b = std::filesystem::absolute(base).lexically_normal();
  std::filesystem::path p = std::filesystem::absolute(path).lexically_normal();
  // Every component of base must equal p's component at the same place; e.g. base /d with path
  // /d/../y.kv becomes /y.kv, and "d" against "y.kv" fails.
  auto bi = b.begin(), pi = p.begin();
  for (; bi != b.end(); ++bi, ++pi) {
    if (bi->empty()) continue;  // trailing separator
    if (pi == p.end() || *bi != *pi) return false;
  }
  // p needs at least one component beyond base, so base itself does not count as inside.
  return pi != p.end();
}

}  // namespace

int CreateTables(const std::string& definitions, const std::vector<std::string>& only,
                 const std::string& folder, bool force, bool quiet) {
  kv::Definitions defs;
  std::string message;
  if (kv::LoadDefinitions(definitions, &defs, &message) != 0) {
    std::fprintf(stderr, "kvtool: %s\n", message.c_str());
    return 1;
  }
  // Every name is checked before any file is made, so a misspelled name creates nothing.
  for (const std::string& name : only) {
    if (!defs.FindLayout(name)) {
      std::fprintf(stderr, "kvtool: %s: no [layout %s] section\n", definitions.c_str(),
                   name.c_str());
      return 1;
    }
  }
  std::string base = folder.empty() ? kv::FolderOf(definitions) : folder;
  int created = 0;
  for (const kv::LayoutDefinition& layout : defs.layouts) {
    if (!only.empty()) {
      bool wanted = false;
      for (const std::string& name : only)
        wanted |= CompareNoCase(name.c_str(), layout.table.c_str()) == 0;
      if (!wanted) continue;
    }
    const kv::TableDefinition* table = defs.FindTable(layout.table);
    // An empty or absolute file name is refused outright; a relative one must still resolve inside
    // base.
    if (table->file.empty() || table->file[0] == '/' ||
        !Inside(base, kv::JoinPath(base, table->file))) {
      std::fprintf(stderr,
                   "kvtool: %s: table %s: file '%s' lies outside %s; refusing to create it\n",
                   definitions.c_str(), layout.table.c_str(), table->file.c_str(), base.c_str());
      return 1;
    }
    std::string path = kv::JoinPath(base, table->file);
    std::error_code ec;
    // symlink_status does not follow links, so a link, even a dangling one, counts as an existing
    // file.
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
      if (!force) {
        std::fprintf(stderr, "kvtool: %s exists (use --force to replace it)\n", path.c_str());
        return 1;
      }
      // --force replaces keyed files only: anything else stays where it is.
      if (!kv::HasKeyedFileMagic(path)) {
        std::fprintf(stderr, "kvtool: %s is not a keyed file; refusing to replace it\n",
                     path.c_str());
        return 1;
      }
      ::unlink(path.c_str());
      // Only a regular lock file is removed; a lock that is a link or anything else stays in
      // place.
      std::filesystem::file_status lock = std::filesystem::symlink_status(path + "-lock", ec);
      if (lock.type() == std::filesystem::file_type::regular) ::unlink((path + "-lock").c_str());
    }
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // Passing ec keeps a failure here from throwing; the create call below then meets whatever is
    // missing.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::uint16_t error = 0;
    // A nonzero result is a failure, whose message comes from the library's error text.
    if (KVK_CreateExt(0, path.c_str(), layout.password.c_str(),
                      static_cast<int>(layout.password.size()), &layout.info, layout.keys.data(),
                      layout.segments.data(), &error) != 0) {
      char text[512];
      KVGetErrorText(0, text, sizeof text);
      std::fprintf(stderr, "kvtool: %s: %s\n", LibraryError(error).c_str(), text);
      return 1;
    }
    if (!quiet) std::printf("created %s (%s)\n", path.c_str(), layout.table.c_str());
    ++created;
  }
  // Nothing created means the file had no [layout] section at all, since the names in only were
  // all checked above.
  if (created == 0) {
    std::fprintf(stderr, "kvtool: %s: no table has a [layout] section\n", definitions.c_str());
    return 1;
  }
  return 0;
}

int CmdCreate(const Args& args) {
  // The first positional argument is the definition file and any others are table names; without
  // one it is a usage error.
  if (args.positional.empty()) return 2;
  std::vector<std::string> only(args.positional.begin() + 1, args.positional.end());
  return CreateTables(DefinitionPath(args.positional[0]), only, args.Get("dir"), args.Has("force"),
                      false);
}

}  // namespace rz::tools
