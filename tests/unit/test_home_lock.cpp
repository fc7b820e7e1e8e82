// The lock of a home directory: one holder at a time across processes, a second taker
// told who holds it or let in once the holder lets go, a stop signal ending the wait, and
// a lock file that is private and never a planted link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "other_home_holder.h"
#include "platform/home_lock.h"
#include "platform/stop_signals.h"
#include "scratch_dir.h"

namespace {

TEST(HomeLock, ASecondTakerIsRefusedNamingTheHolderAndMayWaitForIt) {
    ScratchDir home;
    {
        OtherHolder other(home.path);
        ASSERT_GT(other.pid, 0);
        EXPECT_EQ(home.mode(HOME_LOCK_FILE), 0600u);
        std::string holder;
        EXPECT_EQ(home_lock_acquire(home.path.c_str(), 0, &holder), HOME_LOCK_BUSY);
        EXPECT_EQ(holder.rfind("(held by process " + std::to_string(other.pid) + " (", 0), 0u)
            << holder;
        EXPECT_FALSE(home_lock_held());
        EXPECT_EQ(home_lock_acquire(home.path.c_str(), 300, &holder), HOME_LOCK_BUSY);
    }
    // A taker that may wait gets the lock once the holder lets go.
    OtherHolder other(home.path, 300);
    ASSERT_GT(other.pid, 0);
    EXPECT_EQ(home_lock_acquire(home.path.c_str(), 5000, nullptr), 0);
    home_lock_release();
    EXPECT_TRUE(home.exists(HOME_LOCK_FILE));  // the file stays; only the lock goes
}

TEST(HomeLock, HoldsNestAndTheLastReleaseLetsGo) {
    ScratchDir home;
    ASSERT_EQ(home_lock_acquire(home.path.c_str(), 0, nullptr), 0);
    ASSERT_EQ(home_lock_acquire(home.path.c_str(), 0, nullptr), 0);
    home_lock_release();
    EXPECT_TRUE(home_lock_held());
    home_lock_release();
    EXPECT_FALSE(home_lock_held());
    home_lock_release();  // none held: nothing happens
    OtherHolder other(home.path);
    EXPECT_GT(other.pid, 0);
}

TEST(HomeLock, AStopSignalEndsTheWait) {
    ScratchDir home;
    OtherHolder other(home.path);
    ASSERT_GT(other.pid, 0);
    const pid_t waiter = fork();
    if (waiter == 0) {
        stop_signals_install(true);
        _exit(home_lock_acquire(home.path.c_str(), 60000, nullptr) == HOME_LOCK_STOPPED ? 0 : 1);
    }
    usleep(300 * 1000);
    kill(waiter, SIGTERM);
    int status = 0;
    waitpid(waiter, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(HomeLock, ALockFileThatIsNotAPrivateRegularFileIsRefusedOrTightened) {
    ScratchDir home;
    ScratchDir elsewhere;
    elsewhere.write("target", "untouched");
    std::filesystem::create_symlink(elsewhere.file("target"), home.file(HOME_LOCK_FILE));
    errno = 0;
    EXPECT_EQ(home_lock_acquire(home.path.c_str(), 0, nullptr), HOME_LOCK_FAILED);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(home_lock_held());
    EXPECT_EQ(elsewhere.read("target"), "untouched");

    std::filesystem::remove(home.file(HOME_LOCK_FILE));
    std::filesystem::create_directory(home.file(HOME_LOCK_FILE));
    EXPECT_EQ(home_lock_acquire(home.path.c_str(), 0, nullptr), HOME_LOCK_FAILED);
    EXPECT_EQ(errno, EISDIR);

    std::filesystem::remove(home.file(HOME_LOCK_FILE));
    home.write(HOME_LOCK_FILE, "");
    chmod(home.file(HOME_LOCK_FILE).c_str(), 0644);
    ASSERT_EQ(home_lock_acquire(home.path.c_str(), 0, nullptr), 0);
    EXPECT_EQ(home.mode(HOME_LOCK_FILE), 0600u);
    home_lock_release();
}

}  // namespace
