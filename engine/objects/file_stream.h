// Byte streams and the file stream the engine reads and writes documents through, plus the
// file functions. Paths are UTF-16 at the interface and UTF-8 on the file system.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace tallowin {

enum class TSeekOrigin { Beginning, Current, End };

// Abstract byte stream: what readers and writers of documents rely on.
class TPDFByteStream {
  public:
    virtual ~TPDFByteStream() = default;
    // Bytes read (0 at the end or on failure); never throws.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Bytes written (0 on failure); never throws.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // The new position, or -1 when the target is not a valid position (nothing moves).
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() = 0;
    int64_t Position() { return Seek(0, TSeekOrigin::Current); }
};

// Raised when a file stream cannot create or open its file; the message is "Error".
class EPDFFileCreateError : public std::runtime_error {
  public:
    EPDFFileCreateError() : std::runtime_error("Error") {}
};

// Open modes: 65535 creates (read/write, unshared, replacing any file). Otherwise the low two
// bits are the access (0 read, 1 write, 2 both) and bits 4-7 the sharing (0/1 none, 2 others
// may read, 3 others may write, 4 both). Sharing becomes an advisory fcntl lock where the
// mode denies others; a conflicting lock held by another process makes the open fail.
constexpr uint16_t kFileModeCreate = 65535;
constexpr uint16_t kFileModeReadShareRead = 32;

class TPDFWideFileStream : public TPDFByteStream {
  public:
    // Throws EPDFFileCreateError when the file cannot be created or opened.
    TPDFWideFileStream(const std::u16string& path, uint16_t mode);
    ~TPDFWideFileStream() override;
    TPDFWideFileStream(const TPDFWideFileStream&) = delete;
    TPDFWideFileStream& operator=(const TPDFWideFileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override;
    // Reads at an absolute position without moving the stream (0 on failure or at the end).
    int64_t ReadAt(int64_t position, void* buffer, int64_t count);

  private:
    int Handle = -1;
    int64_t CurrentPosition = 0;
};

// True when the path names an existing entry that is not a directory.
bool WideFileExists(const std::u16string& path);
bool WideDeleteFile(const std::u16string& path);
// True when TPDFWideFileStream(path, mode) would succeed; mode 65535 creates or empties it.
bool CanOpenFile(const std::u16string& path, uint16_t mode);
// The absolute, lexically normalised form of the path (symbolic links are not resolved);
// empty for an empty path.
std::u16string WideFullPath(const std::u16string& path);
// The folder for temporary files ($TMPDIR when it is a folder, else /tmp), ending in "/".
std::u16string TempFolder();

// Path conversions. File names on Linux are bytes: bytes that are not UTF-8 travel as the
// lone surrogates U+DC80..U+DCFF and come back unchanged; other lone surrogates become U+FFFD.
std::string PathToUtf8(const std::u16string& path);
std::u16string PathFromUtf8(const std::string& path);

}  // namespace tallowin
