// A save that finds its file locked by another save waits, but the wait can always be ended:
// by a stop signal (the process ends as the signal would, the file as it was), or by the face's
// Cancel. A file system that refuses locks is said, and the save goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/api/save_watcher.h"
#include "engine/objects/text_string.h"
#include "engine/writer/save_stage.h"
#include "support/failing_locks.h"
#include "save_child.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::InChild;
using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::Wide;

// Holds the file's lock as another save (or `flock FILE sleep`) would.
class HeldLock {
  public:
    // flock with LOCK_EX returns only once this process holds the exclusive lock, so a save
    // started afterwards finds the file taken and has to wait.
    explicit HeldLock(const fs::path& file) : handle_(open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_EQ(flock(handle_, LOCK_EX), 0);
    }
    // Closing the descriptor releases the lock once no other copy of this open file stays open, so
    // the lock lasts as long as the object.
    ~HeldLock() { close(handle_); }

  private:
    int handle_;
};

class RecordingWatcher : public TSaveWatcher {
  public:
    // Keeps each path the save says it waits on; the first test expects exactly one entry, the
    // file's wide path.
    void WaitingForOtherSave(const std::u16string& path) override {
        waited.push_back(path);
    }
    // Cancels once it has said that it waits, as a user answers the message.
    bool CancelWait() override { return !waited.empty(); }
    // Keeps each path together with the error the lock call gave; the third test expects one such
    // pair per save.
    void LockUnavailable(const std::u16string& path, int error) override {
        unavailable.push_back({path, error});
    }

    std::vector<std::u16string> waited;
    std::vector<std::pair<std::u16string, int>> unavailable;
};

// Every test runs both kinds, so the lock is checked on the full save and on the appended one.
enum class TSaveKind { Full, Appended };

// Passes on the library's result unchanged: 1 when saved, 0 when not, with the reason then read
// from SaveFailure.
int Save(TPDFLibrary& library, const fs::path& file, TSaveKind kind) {
    return kind == TSaveKind::Full ? library.SaveToFile(Wide(file))
                                   : library.SaveIncrementalToFile(Wide(file));
}

const TSaveKind kKinds[] = {TSaveKind::Full, TSaveKind::Appended};

// CancelWait answers yes as soon as the wait was reported, so the save ends as kCancelled with the
// file's bytes unchanged and no other entry left in the folder beside f.pdf.
TEST(LockWait, TheWatcherHearsOfTheWaitAndMayCancelIt) {
    for (const TSaveKind kind : kKinds) {
        SCOPED_TRACE(kind == TSaveKind::Full ? "full save" : "appended");
        testing::ScratchFolder scratch;
        const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
        const std::string before = ReadFileBytes(file);
        TPDFLibrary library;
        ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
        library.SetInformation(InformationKey::kTitle, u"New");
        RecordingWatcher watcher;
        library.SetSaveWatcher(&watcher);
        const HeldLock held(file);
        EXPECT_EQ(Save(library, file, kind), 0);
        EXPECT_EQ(library.SaveFailure(), SaveFailureReason::kCancelled);
        EXPECT_EQ(library.SaveFailureText(),
                  u"cancelled while it waited for another save of the file");
        EXPECT_EQ(watcher.waited, std::vector<std::u16string>{Wide(file)});
        EXPECT_TRUE(watcher.unavailable.empty());
        EXPECT_EQ(ReadFileBytes(file), before);
        EXPECT_EQ(testing::EntryNames(scratch.Path()), std::set<std::string>{"f.pdf"});
    }
}

// The pipe on which the saving child says that it waits for the lock.
int waitingPipe[2];

// Called in the child at each save stage; at LockBusy it writes one byte so the parent knows the
// save is blocked on the lock. A failed write ends the child with 90, and the parent's read then
// gets no byte.
void SayWhenWaiting(TSaveStage stage) {
    const char byte = 'w';
    if (stage == TSaveStage::LockBusy && write(waitingPipe[1], &byte, 1) != 1) _exit(90);
}

TEST(LockWait, AStopSignalEndsTheWaitAndTheProcessWithTheFileAsItWas) {
    for (const TSaveKind kind : kKinds) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(kind == TSaveKind::Full ? "full save, " : "appended, ") +
                         strsignal(signal));
            testing::ScratchFolder scratch;
            const fs::path file = scratch.Write("f.pdf", testing::LargeFile());
            const std::string before = ReadFileBytes(file);
            const HeldLock held(file);
            // Made before fork so parent and child share both ends.
            ASSERT_EQ(pipe(waitingPipe), 0);
            const pid_t child = fork();
            if (child == 0) {
                SetSaveStageProbe(SayWhenWaiting);
                TPDFLibrary library;
                if (library.LoadFromFile(Wide(file), u"") != 1) _exit(100);
                library.SetInformation(InformationKey::kTitle, u"New");
                // The child's exit code is 0 after a save, else the SaveFailure reason, so an
                // ending by exit code shows the signal did not end it.
                _exit(Save(library, file, kind) == 1 ? 0 : library.SaveFailure());
            }
            // With its own write end closed, the parent's read returns 0 instead of blocking
            // forever if the child ends without writing.
            close(waitingPipe[1]);
            char byte = 0;
            ASSERT_EQ(read(waitingPipe[0], &byte, 1), 1) << "the save did not wait";
            close(waitingPipe[0]);
            // Sent only after the child reported waiting, so the signal lands during the lock
            // wait; the child must then die of this very signal.
            kill(child, signal);
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(ReadFileBytes(file), before);
            EXPECT_EQ(testing::EntryNames(scratch.Path()), std::set<std::string>{"f.pdf"});
        }
    }
}

TEST(LockWait, AFileSystemThatCannotLockIsSaidAndTheSaveGoesOn) {
    for (const TSaveKind kind : kKinds) {
        for (const int error : {ENOLCK, EOPNOTSUPP, EBADF}) {
            SCOPED_TRACE(std::string(kind == TSaveKind::Full ? "full save, " : "appended, ") +
                         strerror(error));
            testing::ScratchFolder scratch;
            const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
            TPDFLibrary library;
            ASSERT_EQ(library.LoadFromFile(Wide(file), u""), 1);
            library.SetInformation(InformationKey::kTitle, u"New");
            RecordingWatcher watcher;
            library.SetSaveWatcher(&watcher);
            {
                // While this object lives, lock calls fail with the given error; the inner block
                // ends that before the file is read back.
                const testing::FailingLocks failing(error);
                EXPECT_EQ(Save(library, file, kind), 1)
                    << UnicodeToUtf8(library.SaveFailureText());
            }
            // Exactly one report, carrying the file's path and the injected error, while the save
            // itself still succeeds and the new title is on disk.
            EXPECT_EQ(watcher.unavailable,
                      (std::vector<std::pair<std::u16string, int>>{{Wide(file), error}}));
            TPDFLibrary reader;
            ASSERT_EQ(reader.LoadFromFile(Wide(file), u""), 1);
            EXPECT_EQ(reader.GetInformation(InformationKey::kTitle), u"New");
        }
    }
}

}  // namespace
}  // namespace tallowin
