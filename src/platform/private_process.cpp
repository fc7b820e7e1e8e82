#include "private_process.h"

#include <sys/prctl.h>
#include <sys/resource.h>

int process_keep_private() {
    // With the system set to dump every process the flag alone would not do: no core at
    // all. Only the soft limit is lowered, so that the programs started from here may raise
    // theirs again.
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) != 0) return -1;
    core.rlim_cur = 0;
    if (setrlimit(RLIMIT_CORE, &core) != 0) return -1;
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 ? 0 : -1;
}
