// SPDX-License-Identifier: MIT
// The built tool on a FUSE mount (bench/fuse_fixture.cpp), where every
// directory read is a request to the file system's daemon: the listing in
// few requests, a request that fails part way, a directory that yields
// nothing at all; and the fixture's own counts of the requests it serves,
// and the inodes and types that its directory reads give.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_tool.h"
#include "tool_under_test.h"

namespace {

// The fixture mounted on a folder of its own for the life of the object.
class FuseMount {
 public:
  // `options` are the fixture's own (--fail-at, --no-dots, ...).
  FuseMount(const TempDir& dir, int entries, const std::vector<std::string>& options)
      : path_(dir.add_dir("mount")), count_file_(dir.path() + "/requests") {
    std::vector<std::string> argv{LISTDIR_FUSE_FIXTURE, path_, std::to_string(entries),
                                  "--count-file", count_file_};
    argv.insert(argv.end(), options.begin(), options.end());
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(ready[1], STDOUT_FILENO);
      std::vector<char*> c_argv;
      c_argv.reserve(argv.size() + 1);
      for (std::string& arg : argv) {
        c_argv.push_back(arg.data());
      }
      c_argv.push_back(nullptr);
      execv(c_argv[0], c_argv.data());
      _exit(127);
    }
    close(ready[1]);
    // The fixture says "ready" once mounted, or closes the pipe and ends.
    char said[6] = {};
    mounted_ = pid_ > 0 && read(ready[0], said, sizeof said) == sizeof said &&
               std::string(said, sizeof said) == "ready\n";
    close(ready[0]);
  }

  ~FuseMount() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    // Should the fixture have died mounted, the folder is still released.
    umount2(path_.c_str(), MNT_DETACH);
  }

  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }

  // How many requests of each kind the fixture has served ("READDIR").
  std::map<std::string, int> requests() const {
    std::ifstream counts(count_file_);
    std::map<std::string, int> served;
    std::string kind;
    int count = 0;
    while (counts >> kind >> count) {
      served[kind] = count;
    }
    return served;
  }

  // requests(), once the kernel has released the directory it opened,
  // which it tells the daemon only after the close has returned.
  std::map<std::string, int> requests_once_released() const {
    std::map<std::string, int> served = requests();
    for (int tries = 0; tries < 500 && served["RELEASEDIR"] == 0; ++tries) {
      usleep(10000);
      served = requests();
    }
    return served;
  }

  int readdir_requests() const {
    const std::map<std::string, int> served = requests();
    const auto readdir = served.find("READDIR");
    return readdir == served.end() ? 0 : readdir->second;
  }

 private:
  std::string path_;
  std::string count_file_;
  pid_t pid_ = -1;
  bool mounted_ = false;
};

// The fixture's names, in its order.
std::vector<std::string> fixture_names(int entries) {
  std::vector<std::string> names{".", ".."};
  for (int i = 0; i < entries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "entry%07d", i);
    names.emplace_back(name);
  }
  return names;
}

// The least a lister can ask of a file system: open the directory, read it
// whole into 1 MiB at a time, close it.
void list_as_the_floor(const std::string& directory) {
  const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  static std::vector<char> buffer(std::size_t{1} << 20);
  long got = 0;
  while ((got = syscall(SYS_getdents64, fd, buffer.data(), buffer.size())) > 0) {
  }
  EXPECT_EQ(got, 0);
  close(fd);
}

std::string as_text(const std::map<std::string, int>& requests) {
  std::ostringstream text;
  for (const auto& [kind, count] : requests) {
    text << kind << " " << count << "; ";
  }
  return text.str();
}

class Fuse : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string(LISTDIR_FUSE_FIXTURE).empty()) {
      GTEST_SKIP() << "the FUSE fixture is not built: libfuse3 is missing (Debian: libfuse3-dev, "
                      "and fuse3 to mount as a user)";
    }
    const int fuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fuse < 0) {
      GTEST_SKIP() << "/dev/fuse cannot be opened here, so nothing can be mounted";
    }
    close(fuse);
  }

  // Mounts the fixture, or fails the test saying why not.
  static void expect_mounted(const FuseMount& mount) {
    ASSERT_TRUE(mount.mounted()) << "the fixture could not mount " << mount.path()
                                 << " (mounting needs root, or fusermount3 from fuse3)";
  }
};

}  // namespace

TEST_F(Fuse, AHundredThousandEntriesInAFewRequests) {
  TempDir dir;
  const FuseMount mount(dir, 100000, {});
  ASSERT_NO_FATAL_FAILURE(expect_mounted(mount));
  const ToolRun run = run_listdir({mount.path()});
  EXPECT_TRUE(run.out == listing(mount.path(), fixture_names(100000)))  // too large to print
      << run.out.size() << " bytes";
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.exit_status, 0);
  // 32 KiB reads would take 25 or more; 1 MiB reads take four or five.
  // A listing takes one at least: none counted is a fixture that counts
  // nothing, under which the bound would prove nothing.
  EXPECT_GT(mount.readdir_requests(), 0);
  EXPECT_LE(mount.readdir_requests(), 8);
}

// Every request is a round trip to the daemon, perhaps over a network: the
// tool sends none of a kind that the floor does not send, and no more of
// each, on a fresh mount each.
TEST_F(Fuse, SendsNoRequestBeyondTheFloors) {
  for (const int entries : {10, 100000}) {
    SCOPED_TRACE(std::to_string(entries) + " entries");
    TempDir floor_dir;
    const FuseMount floor_mount(floor_dir, entries, {});
    ASSERT_NO_FATAL_FAILURE(expect_mounted(floor_mount));
    ASSERT_NO_FATAL_FAILURE(list_as_the_floor(floor_mount.path()));
    const std::map<std::string, int> floor = floor_mount.requests_once_released();

    TempDir tool_dir;
    const FuseMount tool_mount(tool_dir, entries, {});
    ASSERT_NO_FATAL_FAILURE(expect_mounted(tool_mount));
    const ToolRun run = run_listdir({tool_mount.path()});
    ASSERT_EQ(run.exit_status, 0);
    const std::map<std::string, int> tool = tool_mount.requests_once_released();

    ASSERT_EQ(floor.at("RELEASEDIR"), 1) << as_text(floor);
    // Both listings read: a count of none is the fixture's fault, and
    // would let any count of the tool's pass.
    ASSERT_GT(floor.count("READDIR") != 0 ? floor.at("READDIR") : 0, 0) << as_text(floor);
    ASSERT_GT(tool.count("READDIR") != 0 ? tool.at("READDIR") : 0, 0) << as_text(tool);
    for (const auto& [kind, count] : tool) {
      const auto floor_count = floor.find(kind);
      EXPECT_LE(count, floor_count == floor.end() ? 0 : floor_count->second)
          << kind << "; the tool's: " << as_text(tool) << " the floor's: " << as_text(floor);
    }
  }
}

// The floor's comparison stands on the fixture's counts: each request it
// serves is counted, so that a lister that sent one more would not pass
// unseen. A name looked up on a fresh mount is one LOOKUP; its attributes,
// asked for past the kernel's cache, one GETATTR; the entry opened and
// closed, one OPEN, one FLUSH and one RELEASE; its access, its file system
// and its extended attributes, asked for once, one request each.
TEST_F(Fuse, CountsEachRequestItServes) {
  TempDir dir;
  const FuseMount mount(dir, 10, {});
  ASSERT_NO_FATAL_FAILURE(expect_mounted(mount));
  const std::string entry = mount.path() + "/entry0000003";
  struct stat attributes {};
  ASSERT_EQ(stat(entry.c_str(), &attributes), 0);
  std::map<std::string, int> served = mount.requests();
  EXPECT_EQ(served["LOOKUP"], 1) << as_text(served);
  EXPECT_EQ(served["GETATTR"], 0) << as_text(served);
  // statx(2) with its forced sync, through the system call: musl before
  // 1.2.5 declares no statx. Its flag and mask are the kernel's, and the
  // buffer is the size of its record.
  constexpr int kForceSync = 0x2000;       // AT_STATX_FORCE_SYNC
  constexpr unsigned kBasicStats = 0x7ff;  // STATX_BASIC_STATS
  alignas(8) unsigned char forced[256] = {};
  ASSERT_EQ(syscall(SYS_statx, AT_FDCWD, entry.c_str(), kForceSync, kBasicStats, forced), 0)
      << std::strerror(errno);
  served = mount.requests();
  EXPECT_EQ(served["LOOKUP"], 1) << as_text(served);
  EXPECT_EQ(served["GETATTR"], 1) << as_text(served);
  const int file = open(entry.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0) << std::strerror(errno);
  served = mount.requests();
  EXPECT_EQ(served["OPEN"], 1) << as_text(served);
  ASSERT_EQ(close(file), 0);
  // The kernel tells the daemon of the release after the close returns.
  for (int tries = 0; tries < 500 && served["RELEASE"] == 0; ++tries) {
    usleep(10000);
    served = mount.requests();
  }
  EXPECT_EQ(served["FLUSH"], 1) << as_text(served);
  EXPECT_EQ(served["RELEASE"], 1) << as_text(served);
  // The fixture answers ENOSYS to these, which the kernel takes to mean
  // that it asks no more of that kind: each is asked once.
  EXPECT_EQ(access(entry.c_str(), R_OK), 0) << std::strerror(errno);
  struct statvfs file_system {};
  EXPECT_EQ(statvfs(entry.c_str(), &file_system), 0) << std::strerror(errno);
  char value[64];
  EXPECT_EQ(getxattr(entry.c_str(), "user.listdir", value, sizeof value), -1);
  EXPECT_EQ(listxattr(entry.c_str(), value, sizeof value), -1);
  served = mount.requests();
  EXPECT_EQ(served["ACCESS"], 1) << as_text(served);
  EXPECT_EQ(served["STATFS"], 1) << as_text(served);
  EXPECT_EQ(served["GETXATTR"], 1) << as_text(served);
  EXPECT_EQ(served["LISTXATTR"], 1) << as_text(served);
}

// The fixture is a file system that other listers read too (ls -i, find
// -inum, d_type): each name that a directory read gives comes with the
// inode and the type that a stat of it gives, "." with the folder's own,
// with "." and ".." or without them.
TEST_F(Fuse, EachEntryIsReadWithTheInodeAndTypeThatItsStatGives) {
  for (const bool dots : {true, false}) {
    SCOPED_TRACE(dots ? "with . and .." : "--no-dots");
    TempDir dir;
    const FuseMount mount(
        dir, 10, dots ? std::vector<std::string>{} : std::vector<std::string>{"--no-dots"});
    ASSERT_NO_FATAL_FAILURE(expect_mounted(mount));
    const int fd = open(mount.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << std::strerror(errno);
    alignas(8) char buffer[4096];
    const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    close(fd);
    ASSERT_GT(got, 0) << std::strerror(errno);
    std::vector<std::string> names;
    for (long at = 0; at < got;) {
      // A record: inode (8 bytes), offset (8), length (2), type (1), name.
      std::uint64_t inode = 0;
      std::uint16_t length = 0;
      std::memcpy(&inode, buffer + at, sizeof inode);
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const auto type = static_cast<unsigned char>(buffer[at + 18]);
      const std::string name(buffer + at + 19);
      names.push_back(name);
      at += length;
      if (name == "..") {
        continue;  // the folder above the mount, which the file system does not know
      }
      SCOPED_TRACE(name);
      struct stat attributes {};
      ASSERT_EQ(stat((mount.path() + "/" + name).c_str(), &attributes), 0) << std::strerror(errno);
      EXPECT_EQ(inode, attributes.st_ino);
      EXPECT_EQ(type, (attributes.st_mode & S_IFMT) >> 12);  // d_type: the mode's type bits
    }
    std::vector<std::string> expected = fixture_names(10);
    if (!dots) {
      expected.erase(expected.begin(), expected.begin() + 2);
    }
    EXPECT_EQ(names, expected);
  }
}

// A daemon that takes its time, as one over a slow network does, is
// waited for: the open and each read are answered late, and the listing
// is whole. It is late for certain: the listing waits for each OPENDIR and
// READDIR in turn, so the fixture's delay for each of them is a floor on
// its time, which a sleep cannot undercut (a bound on how slow it is, not
// on how fast). The fixture's delays are of a fraction of a second and of
// a whole one.
TEST_F(Fuse, ASlowFileSystemIsWaitedFor) {
  for (const int delay_ms : {300, 1000}) {
    SCOPED_TRACE(std::to_string(delay_ms) + " ms a request");
    TempDir dir;
    const FuseMount mount(dir, 10, {"--delay-us", std::to_string(delay_ms * 1000)});
    ASSERT_NO_FATAL_FAILURE(expect_mounted(mount));
    std::map<std::string, int> served = mount.requests();
    const int before = served["OPENDIR"] + served["READDIR"];
    const auto started = std::chrono::steady_clock::now();
    const ToolRun run = run_listdir({mount.path()});
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
    served = mount.requests();
    const int waited_for = served["OPENDIR"] + served["READDIR"] - before;
    ASSERT_GE(waited_for, 2) << "the listing was served fewer than an OPENDIR and a READDIR: "
                             << as_text(served);
    EXPECT_GE(took, waited_for * delay_ms)
        << "the fixture answered " << waited_for << " requests in " << took << " ms";
    EXPECT_EQ(run.out, listing(mount.path(), fixture_names(10)));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 0);
  }
}

TEST_F(Fuse, AFailedRequestIsTheFailureLineOrAReadError) {
  struct Case {
    std::string name;
    int entries;
    std::vector<std::string> options;
    bool some_lines;  // the lines of the first replies, then the read error
    int error;        // the failure line's number, where there is no listing
    std::string err;
    int status;
  };
  const std::string eio = std::to_string(EIO);
  const Case cases[] = {
      {"the first request fails", 100000, {"--fail-at", "1:" + eio}, false, EIO, "", 0},
      {"a later request fails",
       100000,
       {"--fail-at", "2:" + eio},
       true,
       0,
       "listdir: read error: Input/output error\n",
       1},
      {"a later request fails with EACCES",
       100000,
       {"--fail-at", "3:" + std::to_string(EACCES)},
       true,
       0,
       "listdir: read error: Permission denied\n",
       1},
      // Not even "." and "..": a search that selects nothing.
      {"a directory with no entries at all", 0, {"--no-dots"}, false, ENOENT, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const FuseMount mount(dir, c.entries, c.options);
    ASSERT_NO_FATAL_FAILURE(expect_mounted(mount));
    const ToolRun run = run_listdir({mount.path()});
    if (c.some_lines) {
      // Whole lines of the listing, in its order, and fewer than all.
      const std::string whole = listing(mount.path(), fixture_names(c.entries));
      EXPECT_FALSE(run.out.empty());
      EXPECT_LT(run.out.size(), whole.size());
      EXPECT_TRUE(whole.compare(0, run.out.size(), run.out) == 0) << "not the listing's start";
      EXPECT_TRUE(run.out.empty() || run.out.back() == '\n');
    } else {
      EXPECT_EQ(run.out, failure_line(mount.path() + "\\*.*", c.error));
    }
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.exit_status, c.status);
  }
}
