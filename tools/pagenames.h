// The names of qdrender's pages: each page is named after its metafile, in the output folder.
#pragma once

#include <string>
#include <vector>

// The page files' names without extension, one for each of Files (names as UTF-16 with the
// bytes that are not UTF-8 kept, see FileNameFromBytes), in Folder: the metafile's name less its
// extension ("page" when that leaves nothing, "stdin" for the standard input "-"). Names that
// would clash in one run - the same file given twice, files of one name in different folders,
// or names that differ in case only, which are one file on a folder that ignores case - are told
// apart in the order of the files: the first keeps its name, the others get "-2", "-3", ...
std::vector<std::u16string> PageNames(const std::u16string& Folder,
                                      const std::vector<std::u16string>& Files);
