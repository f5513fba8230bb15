#include "core_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mcore_v2ray {

namespace {

std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The configuration as a memory file: no temporary file anybody could swap, and no pipe that a child
// dying early would leave us writing into.
int inputFile(std::string_view input) {
    const int fd = memfd_create("mcore-config", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(fd, input.data() + written, input.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        written += static_cast<std::size_t>(n);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (auto& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

CoreProcess::~CoreProcess() {
    stop(std::chrono::milliseconds(500));
}

std::optional<std::string> CoreProcess::start(const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& environment,
                                              std::string_view input) {
    if (_pid > 0)
        return "the core is already running";
    if (access(program.c_str(), X_OK) != 0)
        return errnoText(("cannot run " + program).c_str());
    if (_reader.joinable())
        _reader.join();
    {
        std::lock_guard guard(_outputLock);
        _output.clear();
    }
    _ending.clear();

    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envp = environment;
    const std::vector<char*> argvPointers = pointers(argv);
    const std::vector<char*> envpPointers = pointers(envp);

    const int in = inputFile(input);
    if (in < 0)
        return errnoText("cannot hand over the configuration");
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        const std::string why = errnoText("cannot make a pipe");
        close(in);
        return why;
    }
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        const std::string why = errnoText("cannot start the core");
        close(in);
        close(out[0]);
        close(out[1]);
        return why;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        if (dup2(in, STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0 || dup2(out[1], STDERR_FILENO) < 0)
            _exit(127);
        closefrom(3);
        execve(argvPointers[0], argvPointers.data(), envpPointers.data());
        _exit(127);
    }
    close(in);
    close(out[1]);
    _pid = pid;
    _reader = std::thread([this, fd = out[0]] { readOutput(fd); });
    return std::nullopt;
}

void CoreProcess::readOutput(int fd) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        std::lock_guard guard(_outputLock);
        _output.append(buffer, static_cast<std::size_t>(n));
        if (_output.size() > kKeptBytes)
            _output.erase(0, _output.size() - kKeptBytes);
    }
    close(fd);
}

void CoreProcess::reaped(int status) {
    _pid = -1;
    _ending = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WTERMSIG(status));
    // The child's end of the pipe is closed now: the reader sees the end of its output.
    if (_reader.joinable())
        _reader.join();
}

bool CoreProcess::alive() {
    if (_pid <= 0)
        return false;
    int status = 0;
    const pid_t done = waitpid(_pid, &status, WNOHANG);
    if (done == _pid) {
        reaped(status);
        return false;
    }
    if (done < 0 && errno != EINTR) { // reaped by somebody else
        _pid = -1;
        _ending = "ended unobserved";
        if (_reader.joinable())
            _reader.join();
        return false;
    }
    return true;
}

void CoreProcess::stop(std::chrono::milliseconds grace) {
    if (!alive())
        return;
    kill(_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!alive())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(_pid, SIGKILL);
    int status = 0;
    while (waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
    }
    reaped(status);
}

std::string CoreProcess::output() const {
    std::lock_guard guard(_outputLock);
    return _output;
}

} // namespace mcore_v2ray
