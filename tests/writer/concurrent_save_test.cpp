// Two saves of one file never lose one silently: the later one fails with its reason, in
// one process and across processes, whatever the order in which they reach the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/writer/save_stage.h"
#include "save_child.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::InChild;
using testing::OnePageFile;
using testing::SaveWithTitle;
using testing::Wide;

std::u16string Entry(const fs::path& path, int32_t key) {
    TPDFLibrary library;
    if (library.LoadFromFile(Wide(path), u"") != 1) return u"<not loadable>";
    return library.GetInformation(key);
}

TEST(ConcurrentSave, ASaveAfterAnotherOfItsSourceFails) {
    testing::ScratchFolder scratch;
    const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
    const fs::path link = scratch / "link.pdf";
    fs::create_hard_link(file, link);
    struct TCase {
        const char* name;
        fs::path secondPath;
    };
    const TCase cases[] = {{"same path", file}, {"a hard link to it", link}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPDFLibrary first;
        TPDFLibrary second;
        ASSERT_EQ(first.LoadFromFile(Wide(file), u""), 1);
        ASSERT_EQ(second.LoadFromFile(Wide(c.secondPath), u""), 1);
        first.SetInformation(InformationKey::kTitle, u"First");
        second.SetInformation(InformationKey::kAuthor, u"Second");
        ASSERT_EQ(first.SaveToFile(Wide(file)), 1);
        EXPECT_EQ(second.SaveToFile(Wide(c.secondPath)), 0);
        EXPECT_EQ(second.SaveFailure(), SaveFailureReason::kChangedSinceRead);
        EXPECT_EQ(second.SaveFailureText(), u"the file changed since it was read");
        EXPECT_EQ(Entry(file, InformationKey::kTitle), u"First");
        EXPECT_EQ(Entry(file, InformationKey::kAuthor), u"");
    }
}

// The pipes between the test and its two saving processes.
int lockerStopped[2];
int lockerGo[2];
int waiterStages[2];

void Send(int handle, char byte) {
    if (write(handle, &byte, 1) != 1) _exit(90);
}

// Stops the save with the lock held until the test says go.
void LockerProbe(TSaveStage stage) {
    if (stage != TSaveStage::Locked) return;
    Send(lockerStopped[1], 'A');
    char byte = 0;
    if (read(lockerGo[0], &byte, 1) != 1) _exit(91);
}

// Tells the test whether the save had to wait for the lock or went straight on.
void WaiterProbe(TSaveStage stage) {
    if (stage == TSaveStage::LockBusy) Send(waiterStages[1], 'b');
    if (stage == TSaveStage::Locked) Send(waiterStages[1], 'L');
}

// Both have loaded the file; the first has checked it and holds the lock when the second
// comes to check it. The second must wait, then find the first's result.
TEST(ConcurrentSave, TheCheckAndTheReplacementAreOneStepAcrossProcesses) {
    testing::ScratchFolder scratch;
    const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
    ASSERT_EQ(pipe(lockerStopped), 0);
    ASSERT_EQ(pipe(lockerGo), 0);
    ASSERT_EQ(pipe(waiterStages), 0);

    const pid_t locker = fork();
    if (locker == 0) {
        SetSaveStageProbe(LockerProbe);
        _exit(SaveWithTitle(file, file, u"Locker"));
    }
    close(lockerStopped[1]);
    char byte = 0;
    ASSERT_EQ(read(lockerStopped[0], &byte, 1), 1) << "the first save did not reach its lock";

    const pid_t waiter = fork();
    if (waiter == 0) {
        SetSaveStageProbe(WaiterProbe);
        _exit(SaveWithTitle(file, file, u"Waiter"));
    }
    close(waiterStages[1]);
    byte = 0;
    EXPECT_EQ(read(waiterStages[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'b') << "the second save went on while the first held the lock";

    Send(lockerGo[1], 'g');
    int status = 0;
    waitpid(locker, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    waitpid(waiter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == SaveFailureReason::kChangedWhileSaving);
    EXPECT_EQ(Entry(file, InformationKey::kTitle), u"Locker");
    EXPECT_EQ(testing::EntryNames(scratch.Path()).size(), 1u);
    close(lockerStopped[0]);
    close(lockerGo[0]);
    close(lockerGo[1]);
    close(waiterStages[0]);
}

}  // namespace
}  // namespace tallowin
