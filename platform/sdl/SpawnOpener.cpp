/*
 * Starts an external program with one argument through posix_spawnp, its standard streams sent to
 * /dev/null, and follows the outcome through a generation counter shared with a detached watcher
 * thread. Each Open bumps the generation and marks the status Failed before trying, and a
 * successful start sets Running. The watcher reaps the child and writes Done or Failed only if no
 * later Open has bumped the generation since. LastStatus reports None until the first Open.
 */
#include "platform/sdl/SpawnOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

extern char** environ;

void TSpawnOpener::Open(const std::string& target)
{
    LastPid = 0;
    // Bumped before any early return, so an empty target still reads Failed instead of an older
    // child's result.
    const uint32_t generation = ++Shared->Generation;
    Shared->Status = static_cast<uint8_t>(TOpenStatus::Failed);
    // A NUL inside the target would cut the argument short in argv.
    if (target.empty() || target.find('\0') != std::string::npos)
        return;
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return;
    // The opener's chatter ("no method available...") is not the game's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    // argv wants mutable char pointers, so both strings are copied with their terminators.
    std::vector<char> program(Program.begin(), Program.end());
    program.push_back('\0');
    std::vector<char> argument(target.begin(), target.end());
    argument.push_back('\0');
    char* argv[] = {program.data(), argument.data(), nullptr};

    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, program.data(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0 || pid <= 0)
        return;
    LastPid = pid;
    Shared->Status = static_cast<uint8_t>(TOpenStatus::Running);
    // Nobody waits for the browser; a small watcher collects the child's exit
    // so it does not linger as a zombie, and tells how it ended.
    std::thread([pid, generation, shared = Shared] {
        int status = 0;
        pid_t got = 0;
        // waitpid is retried when a signal interrupts it.
        while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        const bool ok = got == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        // A later Open has moved the generation on, so this older child's ending is not reported.
        if (shared->Generation == generation)
            shared->Status = static_cast<uint8_t>(ok ? TOpenStatus::Done : TOpenStatus::Failed);
    }).detach();
}

TOpenStatus TSpawnOpener::LastStatus()
{
    return Shared->Generation == 0 ? TOpenStatus::None : static_cast<TOpenStatus>(Shared->Status.load());
}
