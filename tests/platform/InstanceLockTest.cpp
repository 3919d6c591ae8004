// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "../support/ScopedEnvironment.h"
#include "platform/InstanceLock.h"

namespace {

namespace fs = std::filesystem;
using qel::InstanceLock;

class InstanceLockFixture : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's own writable
        // buffer; afterwards `pattern` holds the folder it made.
        std::string pattern = (fs::temp_directory_path() / "qel-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    // remove_all also takes every lock file and subfolder a test made, so no test sees another's
    // files.
    void TearDown() override { fs::remove_all(dir); }

    // Runs `body` in a child process and returns its exit status.
    template <typename Body>
    int InChild(Body body) {
        pid_t pid = fork();
        // `_exit` keeps the child from running the rest of the test and any cleanup copied from
        // the parent; body's int becomes the exit code, and only its low 8 bits reach the parent.
        if (pid == 0) _exit(body());
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal yields -1, which no exit code (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string dir;
};

int ChildTries(const std::string& dir) {
    InstanceLock lock;
    // The Result travels back as the exit code; the lock object dies as the child returns.
    return int(lock.Acquire("QEL", dir));
}

TEST_F(InstanceLockFixture, HeldByOneProcessAndRefusedToASecond) {
    InstanceLock lock;
    ASSERT_EQ(lock.Acquire("QEL", dir), InstanceLock::Result::Acquired);
    EXPECT_TRUE(lock.IsHeld());
    EXPECT_EQ(InChild([&] { return ChildTries(dir); }), int(InstanceLock::Result::AlreadyHeld));
    InstanceLock second;
    // The refusal holds between two objects of one process too, not only between processes.
    EXPECT_EQ(second.Acquire("QEL", dir), InstanceLock::Result::AlreadyHeld) << "also within one process";
    EXPECT_FALSE(second.IsHeld());
    EXPECT_EQ(InChild([&] {
                  InstanceLock other;
                  return int(other.Acquire("OTHER", dir));
              }),
              int(InstanceLock::Result::Acquired))
        << "another name is another lock";
    // Once released, a new process may take the lock again.
    lock.Release();
    EXPECT_EQ(InChild([&] { return ChildTries(dir); }), int(InstanceLock::Result::Acquired));
}

TEST_F(InstanceLockFixture, ReleasedByTheSystemWhenTheHolderDies) {
    EXPECT_EQ(InChild([&] {
                  // The object is never destroyed, so only the end of the process can let the lock
                  // go.
                  InstanceLock* leaked = new InstanceLock;  // never released: the process just ends
                  return int(leaked->Acquire("QEL", dir));
              }),
              int(InstanceLock::Result::Acquired));
    // The lock file outlives its holder; its mere presence does not block the next Acquire.
    EXPECT_TRUE(fs::exists(fs::path(dir) / "QEL.lock")) << "the file stays; only the lock counts";
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire("QEL", dir), InstanceLock::Result::Acquired);
}

TEST_F(InstanceLockFixture, AForkedChildDoesNotKeepTheLockOnceItsParentIsGone) {
    // The holder forks a helper (as a message box does) and dies while the
    // helper lives on: the lock must go with the holder.
    int helperRuns[2], helperStarted[2];
    // helperStarted lets the holder end only after the helper is running; helperRuns keeps the
    // helper blocked in read until the test closes the last write end.
    ASSERT_EQ(pipe(helperRuns), 0);
    ASSERT_EQ(pipe(helperStarted), 0);
    EXPECT_EQ(InChild([&] {
                  InstanceLock* held = new InstanceLock;  // never released: the holder just ends
                  if (held->Acquire("QEL", dir) != InstanceLock::Result::Acquired) return 1;
                  // The helper is a copy of the holder made while the lock is held.
                  if (fork() == 0) {
                      // The helper: says it runs, then lives until the test
                      // closes its end of the pipe.
                      close(helperRuns[1]);
                      char c = 1;
                      if (write(helperStarted[1], &c, 1) != 1) _exit(1);
                      // read returns 0 once every write end of helperRuns is closed: the holder's
                      // go when it exits, the test's at the end.
                      while (read(helperRuns[0], &c, 1) > 0) {
                      }
                      _exit(0);
                  }
                  char c;
                  // 0 only after the helper has written its byte, 2 if that read failed.
                  return read(helperStarted[0], &c, 1) == 1 ? 0 : 2;
              }),
              0);
    close(helperStarted[0]);
    close(helperStarted[1]);
    close(helperRuns[0]);
    InstanceLock lock;
    // helperRuns[1] is still open here, so the helper is alive while the lock is tried.
    EXPECT_EQ(lock.Acquire("QEL", dir), InstanceLock::Result::Acquired);
    // Closing the last write end lets the helper's read return 0 and the helper exit.
    close(helperRuns[1]);
}

TEST_F(InstanceLockFixture, TheDefaultLockIsTheUsersOwn) {
    struct Case {
        const char* name;
        const char* runtime;  // XDG_RUNTIME_DIR below dir, or none
        const char* cache;    // XDG_CACHE_HOME below dir, or none (then HOME is dir)
        std::string file;
    };
    const Case cases[] = {
        {"in the user's runtime folder", "", nullptr, "QEL.lock"},
        {"in the user's cache folder", nullptr, "cache", "cache/qel/QEL.lock"},
        {"in the cache folder of the user's home", nullptr, nullptr, ".cache/qel/QEL.lock"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment;
        // The string built here dies at the end of the statement.
        environment.Set("XDG_RUNTIME_DIR", c.runtime ? (dir + c.runtime).c_str() : nullptr);
        environment.Set("XDG_CACHE_HOME", c.cache ? (dir + "/" + c.cache).c_str() : nullptr);
        environment.Set("HOME", dir.c_str());
        // The shared temporary folder is never used, whoever made files there.
        environment.Set("TMPDIR", (dir + "/shared").c_str());
        EXPECT_EQ(InstanceLock::DefaultPath("QEL"), dir + "/" + c.file);
        {
            // Scoped so the lock is released before the folders are checked and removed.
            InstanceLock lock;
            EXPECT_EQ(lock.Acquire("QEL"), InstanceLock::Result::Acquired);
            EXPECT_TRUE(fs::exists(fs::path(dir) / c.file));
        }
        // Every folder made for it, the base cache folder too, is the user's alone.
        for (fs::path made = fs::path(dir + "/" + c.file).parent_path(); made != fs::path(dir);
             made = made.parent_path())
            EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all) << made;
        // Removes the first component of the case's path, such as "cache" or ".cache", or the lock
        // file itself for "QEL.lock".
        fs::remove_all(fs::path(dir) / fs::path(c.file).begin()->string());
    }
}

TEST_F(InstanceLockFixture, ACacheFolderOthersMayWriteIsRefused) {
    ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", nullptr);
    environment.Set("XDG_CACHE_HOME", dir.c_str());
    const fs::path folder = fs::path(dir) / "qel";
    struct Case {
        const char* name;
        // A case whose prepare returns false is skipped.
        std::function<bool()> prepare;  // false: cannot be set up here
        InstanceLock::Result expected;
    };
    const Case cases[] = {
        {"the user's own", [&] { return fs::create_directory(folder); }, InstanceLock::Result::Acquired},
        {"writable by everybody",
         [&] {
             fs::create_directory(folder);
             fs::permissions(folder, fs::perms::all);
             return true;
         },
         InstanceLock::Result::Failed},
        {"another user's",
         [&] { return fs::create_directory(folder) && geteuid() == 0 && chown(folder.c_str(), 65534, 65534) == 0; },
         InstanceLock::Result::Failed},
        {"a link to a folder elsewhere",
         [&] {
             fs::create_directory(fs::path(dir) / "elsewhere");
             fs::create_directory_symlink(fs::path(dir) / "elsewhere", folder);
             return true;
         },
         InstanceLock::Result::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all on the symlink removes the link, not "elsewhere", so each case starts with no
        // folder.
        fs::remove_all(folder);
        if (!c.prepare()) continue;
        InstanceLock lock;
        EXPECT_EQ(lock.Acquire("QEL"), c.expected);
    }
}

TEST_F(InstanceLockFixture, UnusableFolderFails) {
    InstanceLock lock;
    EXPECT_EQ(lock.Acquire("QEL", dir + "/missing"), InstanceLock::Result::Failed);
    EXPECT_FALSE(lock.IsHeld());
    // Queried under the test process's own environment.
    EXPECT_FALSE(InstanceLock::DefaultDirectory().empty());
}

}  // namespace
