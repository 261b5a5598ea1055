// The picture folders' catalogue on Windows: one small file of our own per folder root.
#pragma once

#include <string>

namespace brelinde {

// %LOCALAPPDATA%\Brelinde\folder-<hash of root>.catalogue (in the ANSI code page, as the file
// calls that write it take it); empty when the system names no such folder.
std::string PhotoCatalogueFile(const std::string& root);

}  // namespace brelinde
