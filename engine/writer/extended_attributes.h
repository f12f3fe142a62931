// The extended attributes of files, access control lists included (they are the
// system.posix_acl_access attribute).
#pragma once

#include <string>

namespace tallowin {

// Gives the open file `to` exactly the extended attributes the file at path `from` has that
// this process can see: each is set, and those `to` has beyond them (an inherited default
// ACL) are removed. False when one could not be read, set or removed. A file system without
// extended attributes counts as having none.
bool CopyExtendedAttributes(const std::string& from, int to);

}  // namespace tallowin
