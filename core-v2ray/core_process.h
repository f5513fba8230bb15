#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace mcore_v2ray {

// A core run as a child process: given its configuration on standard input, its output (both
// streams) kept for the caller, and killed with the thread that started it, so that it never
// outlives the client.
class CoreProcess {
public:
    CoreProcess() = default;
    ~CoreProcess();
    CoreProcess(const CoreProcess&) = delete;
    CoreProcess& operator=(const CoreProcess&) = delete;

    // Starts `program` (a full path) with `arguments` and exactly `environment` ("NAME=value"), with
    // `input` as its standard input. None when it runs, else why not. Only while not running.
    std::optional<std::string> start(const std::string& program, const std::vector<std::string>& arguments,
                                     const std::vector<std::string>& environment, std::string_view input);
    // Whether it still runs; an ended child is reaped.
    bool alive();
    // How it ended: "exit status N" or "signal N"; empty while it runs or before any start.
    std::string ending() const { return _ending; }
    // Ends it (SIGTERM, then SIGKILL once `grace` has passed) and waits for it. Harmless when not running.
    void stop(std::chrono::milliseconds grace);

    // What it wrote so far, its last `kKeptBytes` bytes (kept after it ended, until the next start).
    std::string output() const;
    static constexpr std::size_t kKeptBytes = 1 << 20;

private:
    void readOutput(int fd);
    void reaped(int status);

    pid_t _pid = -1;
    std::string _ending;
    std::thread _reader;
    mutable std::mutex _outputLock;
    std::string _output;
};

} // namespace mcore_v2ray
