// set and strip when another save holds the file (`flock FILE sleep 30`): the tool says that
// it waits, and SIGINT, SIGTERM or SIGHUP end it at once, as the signal would, with the file as
// it was. A file system that refuses locks is said, and the save goes on.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_runner.h"
#include "support/failing_locks.h"
#include "support/library_fixture.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;
using testing::OnePageFile;
using testing::ReadFileBytes;
using testing::RunCli;

// Starts the tool with args, its standard error going to errFile; the child's id.
pid_t StartCli(const std::vector<std::string>& args, const fs::path& errFile) {
    // The child sends its standard error to errFile and uses /dev/null for its other streams, so
    // the test sees only the tool's messages; exit 120 marks a failed redirect and 121 a failed
    // execv.
    const pid_t child = fork();
    if (child == 0) {
        // O_CLOEXEC closes these two descriptors at execv; the copies dup2 makes do not carry the
        // flag, so the tool keeps them as its standard streams.
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (err < 0 || null < 0 || dup2(err, STDERR_FILENO) < 0 || dup2(null, STDIN_FILENO) < 0 ||
            dup2(null, STDOUT_FILENO) < 0)
            _exit(120);
        const std::string program = testing::CliPath();
        // argv[0] is the tool's path and the list ends in nullptr as execv needs; the strings are
        // still alive because execv runs before they go out of scope.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(121);
    }
    return child;
}

// Waits for text in the file while the child runs; false when the child ended first or a
// minute passed (a hang, not a measure).
bool AwaitText(const fs::path& file, const std::string& text, pid_t child) {
    // Polls every 20 ms; waitpid with WNOHANG returns the child's id once it has ended, so a tool
    // that quits without waiting makes this false at once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        if (ReadFileBytes(file).find(text) != std::string::npos) return true;
        if (waitpid(child, nullptr, WNOHANG) == child) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(SaveWait, TheWaitIsSaidAndAStopSignalEndsItWithTheFileAsItWas) {
    const std::vector<std::string> commands[] = {
        {"set", "--title", "New"}, {"set", "--incremental", "--title", "New"}, {"strip"}};
    for (const auto& command : commands) {
        // Each command is run once per stop signal.
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : "") + ", " +
                         strsignal(signal));
            testing::ScratchFolder scratch;
            const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
            const std::string before = ReadFileBytes(file);
            // The test holds an exclusive flock on the file for the whole wait; flock needs no
            // write access, so a read-only descriptor is enough.
            const int held = open(file.c_str(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(flock(held, LOCK_EX), 0);
            std::vector<std::string> args = command;
            args.push_back(file.string());
            // The error log lives in its own folder so it is not counted among the files beside
            // the PDF.
            const testing::ScratchFolder logs;
            const fs::path err = logs / "err";
            const pid_t child = StartCli(args, err);
            const bool said = AwaitText(
                err, "tallowin-cli: waiting for another save of " + file.string() + "\n", child);
            EXPECT_TRUE(said) << ReadFileBytes(err);
            // The signal is sent only after the wait message, so it arrives while the tool is
            // waiting for the lock.
            kill(child, signal);
            int status = 0;
            waitpid(child, &status, 0);
            // The lock is released only after the child is reaped.
            close(held);
            // The child must have ended by that very signal, not by exiting, and the file and its
            // folder must be as before.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(ReadFileBytes(file), before);
            EXPECT_EQ(std::distance(fs::directory_iterator(scratch.Path()),
                                    fs::directory_iterator()),
                      1);
        }
    }
}

TEST(SaveWait, AFileSystemThatCannotLockIsSaidAndTheSaveGoesOn) {
    // The tool runs with this library preloaded and the variable set to ENOLCK; the expected
    // warning carries that error's text.
    const std::string preload = std::string(TALLOWIN_BINARY_DIR) + "/tests/libtallowin_failing_locks.so";
    for (const bool incremental : {false, true}) {
        SCOPED_TRACE(incremental ? "appended" : "full save");
        testing::ScratchFolder scratch;
        const fs::path file = scratch.Write("f.pdf", OnePageFile("", "/Title (Old)"));
        std::vector<std::string> args{"set", "--title", "New", file.string()};
        // --incremental goes right after set, so both the full and the appended save are checked.
        if (incremental) args.insert(args.begin() + 1, "--incremental");
        const auto result = RunCli(
            args, {"LD_PRELOAD=" + preload,
                   std::string(testing::kFailingLocksVariable) + "=" + std::to_string(ENOLCK)});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "tallowin-cli: warning: " + file.string() +
                                  ": the file system cannot lock the file (No locks available); "
                                  "it is saved without the lock, and only the check that it did "
                                  "not change since it was read guards against another save at "
                                  "the same time\n");
        // The save went through: info reads the new title.
        EXPECT_NE(RunCli({"info", "--json", file.string()}).out.find("\"title\":\"New\""),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace tallowin
