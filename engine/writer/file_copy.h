// Copying a range of bytes from one open file to another.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin {

// Copies count bytes of `from` at fromOffset to `to` at toOffset; neither file position moves.
// The kernel copies where it can (copy_file_range); where it cannot (another file system, a
// file system without support, a short copy) the rest goes through scratch in chunks of at
// most 1 MiB. Returns the bytes copied: fewer than count when a read or write failed or the
// source ended first; failure then tells which: the errno of the read or write, 0 when the
// source ended. Large kernel copies are sent on to the disk as they are made.
int64_t CopyFileBytes(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t count,
                      std::string& scratch, int* failure = nullptr);

// Writes all count bytes at offset; returns the bytes written, fewer on failure (errno says
// why).
int64_t WriteFileBytesAt(int handle, const char* bytes, int64_t count, int64_t offset);

}  // namespace tallowin
