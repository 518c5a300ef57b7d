// The metafiles a qdrender run renders: the files given, with the folders among them walked
// when asked (-r).
#pragma once

#include <string>
#include <vector>

// Files as given, each folder among them replaced by the metafiles under it (names ending in
// ".emf" in any case, in every folder below, sorted by name bytes). Folders reached through
// symbolic links are walked once each, so a link back to a parent ends there. A folder that
// cannot be read is kept in the list (rendering it then says why).
std::vector<std::string> WalkFolders(const std::vector<std::string>& Files);
