// Preloaded into the program by the end-to-end case of the environment its children get: on
// SIGUSR1 a thread of this library starts `env` as the program would start any program (with the
// process's environment as it is then), its output in the file OMBREL_CHILD_ENV names.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char **environ;

namespace {

int pTrigger[2] = {-1, -1};
const char *pOutput = nullptr; // from the environment, so set before any constructor of ours

void prvSignal(int) {
    const char byte = 1;
    if (write(pTrigger[1], &byte, 1) < 0) return;
}

void *prvWait(void *) {
    char byte;
    while (read(pTrigger[0], &byte, 1) == 1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string part = std::string(pOutput) + ".part";
        posix_spawn_file_actions_addopen(&actions, 1, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        char name[] = "env";
        char *argv[] = {name, nullptr};
        pid_t pid = -1;
        if (posix_spawnp(&pid, "env", &actions, nullptr, argv, environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            rename(part.c_str(), pOutput);
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    return nullptr;
}

__attribute__((constructor)) void prvStart() {
    const char *output = getenv("OMBREL_CHILD_ENV");
    if (!output || pipe(pTrigger) != 0) return;
    pOutput = output;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, prvWait, nullptr) != 0) return;
    pthread_detach(thread);
    signal(SIGUSR1, prvSignal);
}

} // namespace
