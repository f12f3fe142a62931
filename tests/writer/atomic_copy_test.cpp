// Bytes copied from an open file into a save land at the save's position, between the buffered
// writes around them, whether the kernel copies them or they go through a buffer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "engine/writer/atomic_file.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace tallowin {
namespace {

using testing::ReadFileBytes;

namespace fs = std::filesystem;

// Bytes whose every position differs from its neighbours', so a copy from the wrong offset
// or to the wrong place shows.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    uint32_t state = 12345;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 23);
    }
    return bytes;
}

enum class TSource { SameFileSystem, OtherFileSystem, Pipe };

struct TCopyCase {
    const char* name;
    TSource source;
    int64_t offset;
    int64_t count;
    // What the copy appends: count bytes, or fewer when the source ends first or cannot be
    // read at an offset.
    int64_t appended;
};

class AtomicCopy : public ::testing::Test {
  protected:
    void TearDown() override {
        if (!shared_.empty()) fs::remove(shared_);
    }

    // An open handle on source bytes of the given kind; -1 when this machine has no such kind.
    int OpenSource(TSource kind, const std::string& bytes) {
        if (kind == TSource::Pipe) {
            int ends[2];
            if (pipe(ends) != 0) return -1;
            const ssize_t n = write(ends[1], bytes.data(), 4096);
            close(ends[1]);
            return n == 4096 ? ends[0] : -1;
        }
        fs::path path = folder_ / "source";
        if (kind == TSource::OtherFileSystem) {
            struct stat shm {
            }, here{};
            if (stat("/dev/shm", &shm) != 0 || stat(folder_.c_str(), &here) != 0 ||
                shm.st_dev == here.st_dev) {
                return -1;
            }
            shared_ = "/dev/shm/" + folder_.filename().string();
            path = shared_;
        }
        std::ofstream(path, std::ios::binary) << bytes;
        return open(path.c_str(), O_RDONLY);
    }

    testing::ScratchFolder scratch_;
    fs::path folder_ = scratch_.Path();
    fs::path shared_;
};

TEST_F(AtomicCopy, AppendsSourceBytesBetweenBufferedWrites) {
    const std::string source = Pattern((2 << 20) + 123);
    const int64_t size = static_cast<int64_t>(source.size());
    const TCopyCase cases[] = {
        {"kernel copy on one file system", TSource::SameFileSystem, 7, (3 << 19) + 3,
         (3 << 19) + 3},
        {"copy through a buffer from another file system", TSource::OtherFileSystem, 7,
         (3 << 19) + 3, (3 << 19) + 3},
        {"source ending before the count", TSource::SameFileSystem, size - 100, 1000, 100},
        {"pipe: no offsets to read at", TSource::Pipe, 0, 10, 0},
    };
    for (const TCopyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int handle = OpenSource(c.source, source);
        if (handle < 0) {
            std::cout << "skipped (no such source here): " << c.name << "\n";
            continue;
        }
        const fs::path target = folder_ / "out.pdf";
        {
            TPDFAtomicFile file(target.string());
            ASSERT_TRUE(file.IsOpen());
            ASSERT_EQ(file.Write("head\n", 5), 5);
            EXPECT_EQ(file.CopyFrom(handle, c.offset, c.count), c.appended);
            EXPECT_EQ(file.Size(), 5 + c.appended);
            EXPECT_EQ(file.Position(), 5 + c.appended);
            if (c.appended == c.count) {
                ASSERT_EQ(file.Write("mid", 3), 3);
                ASSERT_EQ(file.CopyFrom(handle, 0, 10), 10);
                ASSERT_EQ(file.Write("tail", 4), 4);
                EXPECT_EQ(file.Size(), 5 + c.count + 3 + 10 + 4);
                ASSERT_TRUE(file.Commit());
            } else {
                EXPECT_FALSE(file.Commit());
            }
        }
        close(handle);
        if (c.appended == c.count) {
            EXPECT_EQ(ReadFileBytes(target), "head\n" + source.substr(c.offset, c.count) + "mid" +
                                                 source.substr(0, 10) + "tail");
            fs::remove(target);
        } else {
            EXPECT_FALSE(fs::exists(target));
        }
        fs::remove(folder_ / "source");
        if (!shared_.empty()) fs::remove(shared_);
        EXPECT_TRUE(fs::is_empty(folder_));
    }
}

}  // namespace
}  // namespace tallowin
