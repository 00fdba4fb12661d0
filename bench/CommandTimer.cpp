// fork, exec and wait4 rather than std::system: no shell in the timing, and the rusage of
// exactly the one child.
#include "bench/CommandTimer.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace bench {

// Offset 0 with length 0 covers the whole file. The result is false when the file cannot be opened
// or the advice is refused.
bool evictFromPageCache(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    const bool done = posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    close(fd);
    return done;
}

void releaseFreedMemory() {
    malloc_trim(0);
}

CommandRun runCommand(const std::vector<std::string>& argv, const std::string& stdoutPath) {
    std::vector<char*> args;
    // The pointers point into argv's own strings, and execvp needs the terminating nullptr pushed
    // below.
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    releaseFreedMemory();
    // The clock starts before the fork, so the fork's own cost is part of the measured time.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        dup2(err, 2);
        execvp(args[0], args.data());
        // This is reached only when execvp fails, and the parent then reads exit status 127.
        _exit(127);
    }
    CommandRun run;
    // When the fork fails, the run keeps its defaults: seconds 0 and exitStatus -1.
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // On Linux, ru_maxrss is given in kilobytes.
    run.maxRssKb = usage.ru_maxrss;
    return run;
}

double Series::median() const {
    if (runs.empty()) return 0;
    std::vector<double> t;
    for (const CommandRun& r : runs)
        t.push_back(r.seconds);
    std::sort(t.begin(), t.end());
    const size_t n = t.size();
    // For times {3,1,2}, the sorted middle t[1] gives 2. For {1,2,3,4}, the result is (2+3)/2 =
    // 2.5.
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

namespace {

bool Quicker(const CommandRun& a, const CommandRun& b) {
    return a.seconds < b.seconds;
}

} // namespace

double Series::fastest() const {
    return runs.empty() ? 0 : std::min_element(runs.begin(), runs.end(), Quicker)->seconds;
}

double Series::slowest() const {
    return runs.empty() ? 0 : std::max_element(runs.begin(), runs.end(), Quicker)->seconds;
}

long Series::maxRssKb() const {
    // Starting from 0 makes an empty series report 0.
    long m = 0;
    for (const CommandRun& r : runs)
        m = std::max(m, r.maxRssKb);
    return m;
}

bool Series::allSucceeded() const {
    // An empty series counts as all succeeded.
    return std::all_of(runs.begin(), runs.end(),
                       [](const CommandRun& r) { return r.exitStatus == 0; });
}

} // namespace bench
