// Writing the show's files: created always, never through a symbolic link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace brelinde {

// Makes path a file of exactly bytes, replacing an existing file. The bytes go to a private file
// in the same folder that is renamed to path once whole, so a failed write (a full disk) leaves
// path as it was and no partial file. A symbolic link at path is refused, never followed. Throws
// EFCreateError "Datei "<path>" kann nicht erstellt werden. <why>".
void WriteWholeFile(const std::string& path, std::span<const std::byte> bytes);
void WriteWholeFile(const std::string& path, std::string_view text);

// The whole content of a file; throws EInOutError naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace brelinde
