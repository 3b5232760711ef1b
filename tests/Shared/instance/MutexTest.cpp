/*
 * Tests TMutex, a named mutex shared across processes through lock files in the private instance
 * folder, following the Windows mutex rules. Wait(ms) takes ownership and counts recursive
 * acquisitions, Release gives back one, and ReleaseAll and the destructor drop all counted
 * ownership. Ownership granted by the constructor's initial request is not counted. When an owning
 * process dies while others hold the object open, the next waiter's Wait returns false but leaves
 * it owning the abandoned mutex. InChildThatDies forks a child process to produce such owners.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "instance/InstanceFolder.h"
#include "instance/Mutex.h"
#include "instance/RuntimeDir.h"

namespace fs = std::filesystem;

class MutexTest : public RuntimeDirTest {
 protected:
  // Runs `body` in a child process that ends without any clean-up, as a crash would.
  template <class F>
  void InChildThatDies(F body) {
    // The child runs body and then calls _exit, which skips destructors, so any lock it took is
    // left exactly as a crash would leave it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      body();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Fails the test if the child was ended by a signal instead of exiting.
    ASSERT_TRUE(WIFEXITED(status));
  }
};

TEST_F(MutexTest, WaitCountsAndReleaseAllGivesEverythingBack) {
  TMutex a(false, "m");
  TMutex b(false, "m");
  // Release without ownership returns false.
  EXPECT_FALSE(a.Release());
  ASSERT_TRUE(a.Wait(0));
  ASSERT_TRUE(a.Wait(0));  // recursive, like the Windows object
  // After two successful waits the count is 2, and b, a second handle on the same name, cannot
  // take the mutex even with a 20 ms wait.
  EXPECT_EQ(a.Count(), 2);
  EXPECT_FALSE(b.Wait(0));
  EXPECT_FALSE(b.Wait(20));
  EXPECT_TRUE(a.Release());
  // One Release brings the count down to 1, so a still owns the mutex.
  EXPECT_FALSE(b.Wait(0));  // still held once
  a.ReleaseAll();
  EXPECT_EQ(a.Count(), 0);
  EXPECT_FALSE(a.Owned());
  EXPECT_TRUE(b.Wait(0));
}

TEST_F(MutexTest, DestructorReleasesCountedOwnership) {
  TMutex b(false, "m");
  {
    TMutex a(false, "m");
    ASSERT_TRUE(a.Wait(0));
  }
  // Destroying a released its counted ownership, so b's first wait succeeds and its count starts
  // at 1.
  EXPECT_TRUE(b.Wait(0));
  EXPECT_EQ(b.Count(), 1);
}

TEST_F(MutexTest, InitialOwnershipOnlyForANewObjectAndNotReleasedByTheDestructor) {
  TMutex watcher(false, "x");  // keeps the object alive, as a waiting exchange program does
  {
    // Because watcher already has "x" open, the initial-ownership request finds an existing object
    // and is not granted. That leaves watcher free to take the mutex afterwards.
    TMutex late(true, "x");  // the object exists already: no ownership
    EXPECT_FALSE(late.Owned());
  }
  EXPECT_TRUE(watcher.Wait(0));
  watcher.ReleaseAll();
  {
    TMutex solo(true, "y");
    // For a new name the initial request grants ownership without counting it (Count 0), and
    // another handle still cannot take the mutex.
    EXPECT_TRUE(solo.Owned());
    EXPECT_EQ(solo.Count(), 0);
    TMutex other(false, "y");
    EXPECT_FALSE(other.Wait(0));
  }
}

TEST_F(MutexTest, OwnerThatDiesLeavesAnAbandonedMutexToItsWaiter) {
  TMutex waiter(false, "m");
  InChildThatDies([] {
    TMutex owner(false, "m");
    if (!owner.Wait(0)) ::_exit(3);
    ::_exit(0);  // no destructor: the release never happens
  });
  // The child's ownership was never released. The waiter gets false, the abandoned result, yet it
  // now owns the mutex with a count of 0.
  EXPECT_FALSE(waiter.Wait(1000));  // abandoned
  EXPECT_TRUE(waiter.Owned());
  EXPECT_EQ(waiter.Count(), 0);
  // Since waiter already owns the mutex, a further Wait succeeds and raises the count from 0 to 1.
  EXPECT_TRUE(waiter.Wait(0));  // owned already, so this one counts
  EXPECT_EQ(waiter.Count(), 1);
}

TEST_F(MutexTest, ExchangeMutexOfAnEndedGuideIsAbandonedForItsWatcher) {
  // The two pipes synchronise with the child. up reports whether it got initial ownership, and
  // down keeps it alive until the parent has tried and failed to take the mutex.
  int up[2], down[2];
  ASSERT_EQ(::pipe(up), 0);
  ASSERT_EQ(::pipe(down), 0);
  const pid_t guide = ::fork();
  ASSERT_GE(guide, 0);
  if (guide == 0) {
    TMutex exchange(true, "QuovixExeExchangeMutex");
    char c = exchange.Owned() ? '1' : '0';
    if (::write(up[1], &c, 1) != 1 || ::read(down[0], &c, 1) < 0) ::_exit(3);
    ::_exit(0);  // ownership from the initial request ends with the process
  }
  char owned = 0;
  ASSERT_EQ(::read(up[0], &owned, 1), 1);
  EXPECT_EQ(owned, '1');
  TMutex watcher(false, "QuovixExeExchangeMutex");
  EXPECT_FALSE(watcher.Wait(0));
  ASSERT_EQ(::write(down[1], "x", 1), 1);
  ASSERT_EQ(::waitpid(guide, nullptr, 0), guide);
  // After the guide has exited, the first wait reports abandonment and the second succeeds because
  // watcher is now the owner.
  EXPECT_FALSE(watcher.Wait(10));  // abandoned
  EXPECT_TRUE(watcher.Wait(10));
  for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
}

// No other handle had "m" open when the owner died, so the stale record is dropped and next takes
// the mutex normally instead of seeing it abandoned.
TEST_F(MutexTest, AStaleRecordIsForgottenWhenNobodyHadTheObjectOpen) {
  InChildThatDies([] {
    TMutex owner(false, "m");
    if (!owner.Wait(0)) ::_exit(3);
    ::_exit(0);
  });
  // The next program start must not be taken for a second instance.
  TMutex next(false, "m");
  EXPECT_TRUE(next.Wait(0));
}

TEST_F(MutexTest, NamesThatLeaveTheFolderAreRefused) {
  // Empty names, dot names and names with a slash would resolve outside the instance folder. Each
  // one throws EMutexError with the same text.
  for (const char* name : {"", ".", "..", "a/b", "../x"}) {
    try {
      TMutex m(false, name);
      ADD_FAILURE() << name;
    } catch (const EMutexError& e) {
      EXPECT_STREQ(e.what(), "Mutex konnte nicht erzeugt werden");
    }
  }
}

TEST_F(MutexTest, FolderIsPrivateAndLockFilesAreNotInherited) {
  TMutex m(true, "m");
  struct stat st {};
  ASSERT_EQ(::stat(Folder().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((Folder() / "m.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Scans this process's open descriptors through /proc for one pointing at m.lock and requires
  // close-on-exec on it, so started programs do not inherit the lock.
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const auto target = fs::read_symlink(e.path(), ec);
    if (ec || target.string().find("m.lock") == std::string::npos) continue;
    const int fd = std::stoi(e.path().filename().string());
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
  }
}

TEST_F(MutexTest, FolderOfAnotherUserOrASymlinkIsRefused) {
  // A symlink in the folder's place, pointing at the runtime directory itself, is refused by both
  // InstanceFolder and TMutex.
  fs::create_directory_symlink(runtime, Folder());
  EXPECT_THROW(InstanceFolder(), EInstanceFolder);
  EXPECT_THROW(TMutex(false, "m"), EMutexError);
  fs::remove(Folder());
  // Handing the folder to another owner needs chown, which only root may do, so this check runs
  // only as root.
  if (::geteuid() == 0) {
    fs::create_directory(Folder());
    ASSERT_EQ(::chown(Folder().c_str(), 65534, 65534), 0);
    EXPECT_THROW(InstanceFolder(), EInstanceFolder);
    fs::remove(Folder());
  }
  fs::create_directory(Folder());
  // A folder with every permission bit set is accepted and narrowed to owner-only access.
  fs::permissions(Folder(), fs::perms::all);
  EXPECT_NO_THROW(InstanceFolder());
  EXPECT_EQ(fs::status(Folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}
