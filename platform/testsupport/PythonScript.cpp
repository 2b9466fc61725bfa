/*
 * Starts an interpreter with posix_spawn, collects both of its output streams through pipes and
 * reaps it. RunPythonScript creates the pipes, spawns the child, gives up its own write ends, lets
 * Drain read until both streams end or the deadline passes, and then waits for the child.
 * PythonModuleMissing builds on it with a one-line import script and keeps the answers in a map,
 * guarded by a mutex, for the rest of the process.
 */
#include "platform/testsupport/PythonScript.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
namespace
{
// Owns both descriptors of a pipe; -1 marks an end that is closed or was never opened, so early
// returns need no cleanup of their own.
struct Pipe
{
    int ends[2] = {-1, -1};
    ~Pipe()
    {
        for (int end : ends)
            if (end >= 0)
                close(end);
    }
    void CloseEnd(int which)
    {
        if (ends[which] >= 0)
            close(ends[which]);
        // Without the reset the destructor would close the same number again, perhaps after the
        // system gave it to another file.
        ends[which] = -1;
    }
};

// Reads both pipes until they close or the time is up; false when it is up.
bool Drain(Pipe& out, Pipe& err, ScriptRun& run, std::chrono::steady_clock::time_point deadline)
{
    std::string* texts[2] = {&run.out, &run.err};
    Pipe* pipes[2] = {&out, &err};
    char buffer[65536];
    while (out.ends[0] >= 0 || err.ends[0] >= 0)
    {
        // Worked out anew before each poll, so output that trickles in or an interrupted call does
        // not stretch the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast cuts towards zero, so less than a millisecond left counts as time up. A
        // negative value must not reach poll, which would then wait without limit.
        if (left.count() <= 0)
            return false;
        pollfd fds[2];
        nfds_t count = 0;
        // Leads from a slot of the packed fds back to its stream: with stdout closed, stderr sits
        // in slot 0 and which[0] is 1.
        int which[2];
        for (int i = 0; i < 2; ++i)
            if (pipes[i]->ends[0] >= 0)
            {
                fds[count] = {pipes[i]->ends[0], POLLIN, 0};
                which[count++] = i;
            }
        const int ready = poll(fds, count, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return false;
        for (nfds_t k = 0; k < count; ++k)
        {
            // POLLHUP can come without POLLIN once the child has closed its end; the read must
            // still happen, since its 0 is what closes the stream here.
            if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0)
                texts[which[k]]->append(buffer, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                pipes[which[k]]->CloseEnd(0);
        }
    }
    return true;
}
} // namespace

ScriptRun RunPythonScript(const std::string& script, const std::vector<std::string>& args, int timeoutSeconds,
                          const std::string& python)
{
    ScriptRun run;
    Pipe out, err;
    // O_CLOEXEC keeps the original descriptors out of the exec'd child; the dup2 copies on 1 and 2
    // do not carry the flag and stay open.
    if (pipe2(out.ends, O_CLOEXEC) != 0 || pipe2(err.ends, O_CLOEXEC) != 0)
    {
        run.failure = std::string("no pipe: ") + std::strerror(errno);
        return run;
    }
    std::vector<std::string> words = {python, "-c", script};
    words.insert(words.end(), args.begin(), args.end());
    // The pointers lead into the strings of words, which must stay unchanged until the spawn is
    // done.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.ends[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, python.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write ends must go before Drain: a pipe reports its end only when no write end is left
    // open, and the parent's own would count.
    out.CloseEnd(1);
    err.CloseEnd(1);
    // posix_spawn hands back the error number as its result, so errno is not consulted here.
    if (spawned != 0)
    {
        run.failure = python + " cannot be started: " + std::strerror(spawned);
        return run;
    }
    const bool finished =
        Drain(out, err, run, std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds));
    // Must come before the wait, which would otherwise last as long as the script does.
    if (!finished)
        kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!finished)
        run.failure = python + " did not finish within " + std::to_string(timeoutSeconds) + " seconds";
    else if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    else
        run.failure = python + " was ended by signal " + std::to_string(WTERMSIG(status));
    return run;
}

std::string PythonModuleMissing(const std::string& module, const std::string& python)
{
    // Held while the script runs too, so a second thread with the same question waits and then
    // finds the stored answer.
    static std::mutex lock;
    static std::map<std::pair<std::string, std::string>, std::string> answers;
    std::lock_guard<std::mutex> guard(lock);
    const auto key = std::make_pair(python, module);
    if (const auto known = answers.find(key); known != answers.end())
        return known->second;
    std::string answer;
    if (access(python.c_str(), X_OK) != 0)
        answer = python + " is not installed";
    else
    {
        const ScriptRun run = RunPythonScript("import sys, importlib; importlib.import_module(sys.argv[1])",
                                              {module}, 60, python);
        if (!run.failure.empty())
            answer = run.failure;
        else if (run.exitStatus != 0)
            answer = python + " has no module " + module + ": " + run.err;
    }
    answers.emplace(key, answer);
    return answer;
}
} // namespace testsupport
