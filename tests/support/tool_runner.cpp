/*
 * Runs outside programs directly with fork and execvp. The child's stdout and stderr go into one
 * pipe, and the parent reads it to the end before it waits for the child. The other helpers wrap
 * this and turn the exit statuses of qpdf and python3 into yes or no answers.
 */
#include "support/tool_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace tallowin::testing {

RunResult Run(const std::vector<std::string>& args) {
    RunResult result;
    int pipeFds[2];
    // Empty arguments or a failed pipe return status -1 without forking.
    if (args.empty() || pipe(pipeFds) != 0) return result;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. 127 is turned into -1 below, so a program that itself
        // exits 127 also reads as not run.
        _exit(127);
    }
    // The parent must close its write end; otherwise read never sees end of file and the loop
    // blocks after the child exits.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, n);
    close(pipeFds[0]);
    int status = 0;
    // A failed fork (child -1), or a child ended by a signal, leaves the status at -1.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status)) {
        result.status = WEXITSTATUS(status);
    }
    if (result.status == 127) result.status = -1;
    return result;
}

bool HaveQpdf() {
    return Run({"qpdf", "--version"}).status == 0;
}

std::string PikepdfPython() {
    // Tries the fixed path first, then the python3 found through PATH.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        if (Run({python, "-c", "import pikepdf"}).status == 0) return python;
    }
    return {};
}

bool EncryptWithQpdf(const std::filesystem::path& source, const std::filesystem::path& target,
                     const std::string& user, const std::string& owner, int bits, bool aes) {
    std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", "--encrypt", user,
                                     owner,  std::to_string(bits)};
    // The AES option is passed only for 128 bits; for 40 and 256 the aes argument has no effect.
    if (bits == 128) args.push_back(aes ? "--use-aes=y" : "--use-aes=n");
    args.insert(args.end(), {"--", source.string(), target.string()});
    const int status = Run(args).status;
    // 3: warnings only; the file is written.
    return status == 0 || status == 3;
}

bool QpdfCheckClean(const std::string& path, const std::string& password, std::string* output) {
    RunResult result = Run({"qpdf", "--password=" + password, "--check", path});
    if (output != nullptr) *output = result.output;
    // 0: no problems; 3: warnings only (qpdf's own repairs of what it reads).
    return result.status == 0 || result.status == 3;
}

}  // namespace tallowin::testing
