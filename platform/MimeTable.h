// Content types by file extension, from the system's MIME table ("/etc/mime.types",
// lines of a media type followed by its extensions), standing in for the file-type keys
// of the registry. The table is read once, on first use.
#pragma once

#include <string>

namespace win {

// extension with or without its leading dot, matched without regard to case;
// "" when the table has no type for it.
std::string ContentTypeOfExtension(const std::string& extension);

}  // namespace win
