#pragma once

#include <string>

namespace engine {

// Whether writing to `path` (relative names from the working folder) would land in
// `folder`: the path once its links and ".." are followed as far as they exist is the
// folder or lies under it, or it already is one of the folder's own files under another
// name (a hard link). For refusing output paths that would overwrite stored data.
bool landsInFolder(const std::string& path, const std::string& folder);

}  // namespace engine
