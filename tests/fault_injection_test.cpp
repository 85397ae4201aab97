// SPDX-License-Identifier: MIT
// The built tool under faults that only the kernel can make: strace fails
// chosen system calls of the real binary (-e inject=), static or not, and
// the test compares what the tool printed, told and returned.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_tool.h"
#include "tool_under_test.h"

namespace {

// Why the suite cannot run here, or "" when it can.
std::string strace_refusal() {
  if (tool_platform().windows) {
    return "strace fails system calls on a POSIX host only";
  }
  if (tool_is_emulated()) {
    return "strace would trace qemu-user's own system calls, not the tool's";
  }
  const std::string strace = LISTDIR_STRACE;
  if (strace.empty()) {
    return "strace is not installed (Debian: strace)";
  }
  const ToolRun probe = run_program(strace, {"strace", "-o", "/dev/null", "/bin/true"});
  if (probe.exit_status != 0) {
    return "ptrace is refused here, so strace cannot inject faults: " + probe.err;
  }
  return "";
}

struct StraceRun {
  ToolRun run;
  std::string trace;  // what strace saw, one system call a line
};

// A fault for strace to inject: the `when`-th call of `syscall` that the
// tool makes itself, counted from 1, gets `fault` ("error=EIO",
// "poke_exit=..."). "open" and "write" are whichever calls the tool's C
// library makes for them.
struct Injection {
  std::string syscall;
  std::string fault;
  int when;
};

StraceRun run_traced(const TempDir& fixture, const std::vector<std::string>& args,
                     const std::vector<std::string>& options) {
  const std::string trace_file = fixture.path() + "/strace.log";
  std::vector<std::string> argv{
      "strace", "-qq", "-o", trace_file, "-e", "trace=open,openat,getdents64,write,writev,close"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.emplace_back(LISTDIR_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  // A sanitizer build's leak check cannot run under ptrace, and ends the
  // tool with an error of its own there; the other suites check leaks.
  const char* asan_options = std::getenv("ASAN_OPTIONS");
  RunOptions no_leak_check;
  no_leak_check.environment = {
      {"ASAN_OPTIONS",
       std::string(asan_options != nullptr ? asan_options : "") + ":detect_leaks=0"}};
  StraceRun result{run_program(LISTDIR_STRACE, argv, no_leak_check), ""};
  std::ifstream trace(trace_file);
  std::stringstream lines;
  lines << trace.rdbuf();
  result.trace = lines.str();
  return result;
}

// How many lines of `trace` start with `prefix`.
int lines_starting(const std::string& trace, const std::string& prefix) {
  int lines = 0;
  for (std::size_t at = trace.find(prefix); at != std::string::npos;
       at = trace.find(prefix, at + 1)) {
    lines += at == 0 || trace[at - 1] == '\n' ? 1 : 0;
  }
  return lines;
}

int calls_of(const std::string& trace, const std::string& syscall) {
  return lines_starting(trace, syscall + "(");
}

// How many calls of `syscall` come before the tool's own: a dynamically
// linked tool's loader, and a sanitizer's start-up, open and close files
// first. Counted once, on the usage line, for which the tool itself only
// writes to and closes its standard output.
int calls_before_the_tool(const std::string& syscall) {
  static const std::string usage_trace = [] {
    const TempDir probe;
    return run_traced(probe, {}, {}).trace;
  }();
  return calls_of(usage_trace, syscall) - lines_starting(usage_trace, syscall + "(1,") -
         lines_starting(usage_trace, syscall + "(1)");
}

// The calls the C library makes for the tool's "open" and "write": glibc's
// are openat and write, musl's open (where the architecture has one) and
// writev.
const std::string& tool_call(const std::string& call) {
  static const std::string trace = [] {
    const TempDir probe;
    return run_traced(probe, {probe.path()}, {}).trace;
  }();
  static const std::string open =
      calls_of(trace, "openat") > calls_before_the_tool("openat") ? "openat" : "open";
  static const std::string write = calls_of(trace, "writev") > 0 ? "writev" : "write";
  return call == "open" ? open : call == "write" ? write : call;
}

// Runs the tool with `args` under strace, with each of `injections` in
// force.
StraceRun run_injected(const TempDir& fixture, const std::vector<std::string>& args,
                       const std::vector<Injection>& injections) {
  std::vector<std::string> options;
  for (const Injection& injection : injections) {
    const std::string& syscall = tool_call(injection.syscall);
    const int when = calls_before_the_tool(syscall) + injection.when;
    options.insert(options.end(), {"-e", "inject=" + syscall + ":" + injection.fault +
                                             ":when=" + std::to_string(when)});
  }
  return run_traced(fixture, args, options);
}

// The number that `pattern` captures in its first match in `trace`.
std::size_t first_number(const std::string& trace, const char* pattern) {
  std::smatch match;
  if (!std::regex_search(trace, match, std::regex(pattern))) {
    ADD_FAILURE() << "no " << pattern << " in the trace:\n" << trace;
    return 0;
  }
  return std::stoul(match[1]);
}

// How many entries the first directory read gave, as strace shows it:
// "getdents64(3, 0x... /* 585 entries */, 32768) = 32760".
std::size_t entries_of_first_read(const std::string& trace) {
  return first_number(trace, R"(getdents64\(.*/\* (\d+) entries \*/)");
}

// How many bytes the first write to stdout took, as strace shows it:
// "write(1, "..."..., 65523) = 65523", or writev with the same total.
std::size_t bytes_of_first_write(const std::string& trace) {
  return first_number(trace, R"((?:^|\n)writev?\(1, .*\) = (\d+)\n)");
}

class FaultInjection : public testing::Test {
 protected:
  void SetUp() override {
    const std::string refusal = strace_refusal();
    if (!refusal.empty()) {
      GTEST_SKIP() << "fault injection skipped: " << refusal;
    }
  }
};

}  // namespace

TEST_F(FaultInjection, EachFailedCallIsToldOrEndsInTheFailureLine) {
  TempDir fixture;
  const std::string small = fixture.add_dir_of_files("small", 3);
  const std::string big = fixture.add_dir_of_files("big", 5000);
  const std::string missing = fixture.path() + "/missing";

  // What the tool prints when a call fails.
  enum class Out {
    kFailureLine,  // with the number of the injected error
    kUsage,
    kNothing,
    kAll,
    kFirstRead,   // the lines of the entries that the first read gave
    kFirstWrite,  // what the first write took
  };
  struct Case {
    std::string name;
    std::string dir;  // "" for no argument at all
    std::vector<Injection> injections;
    int error;  // the number the failure line shows
    Out out;
    std::string err;
    int status;
  };
  const Case cases[] = {
      // A search that cannot start is the failure line, as ever.
      {"the open of the directory, EMFILE",
       small,
       {{"open", "error=EMFILE", 1}},
       EMFILE,
       Out::kFailureLine,
       "",
       0},
      {"the open of the directory, ENOMEM",
       small,
       {{"open", "error=ENOMEM", 1}},
       ENOMEM,
       Out::kFailureLine,
       "",
       0},
      {"the first directory read, EIO",
       big,
       {{"getdents64", "error=EIO", 1}},
       EIO,
       Out::kFailureLine,
       "",
       0},
      // A directory that yields no entries at all, not even "." and "..",
      // as some FUSE file systems give: a search that selects nothing.
      {"a first directory read that returns nothing",
       big,
       {{"getdents64", "retval=0", 1}},
       ENOENT,
       Out::kFailureLine,
       "",
       0},
      // A listing cut short keeps its lines, and says so.
      {"a later directory read, EIO",
       big,
       {{"getdents64", "error=EIO", 2}},
       EIO,
       Out::kFirstRead,
       told("read", EIO),
       1},
      {"a later directory read, EOVERFLOW",
       big,
       {{"getdents64", "error=EOVERFLOW", 2}},
       EOVERFLOW,
       Out::kFirstRead,
       told("read", EOVERFLOW),
       1},
      {"the first write, EIO",
       big,
       {{"write", "error=EIO", 1}},
       EIO,
       Out::kNothing,
       told("write", EIO),
       1},
      {"the first write, ENOSPC",
       small,
       {{"write", "error=ENOSPC", 1}},
       ENOSPC,
       Out::kNothing,
       told("write", ENOSPC),
       1},
      {"a later write, EIO",
       big,
       {{"write", "error=EIO", 2}},
       EIO,
       Out::kFirstWrite,
       told("write", EIO),
       1},
      {"a later write, ENOSPC",
       big,
       {{"write", "error=ENOSPC", 2}},
       ENOSPC,
       Out::kFirstWrite,
       told("write", ENOSPC),
       1},
      // The directory's own close comes first.
      {"stdout's close after a listing, EIO",
       small,
       {{"close", "error=EIO", 2}},
       EIO,
       Out::kAll,
       told("write", EIO),
       1},
      // A close keeps its own error number: NFS reports a full disk there.
      {"stdout's close after a listing, ENOSPC",
       small,
       {{"close", "error=ENOSPC", 2}},
       ENOSPC,
       Out::kAll,
       told("write", ENOSPC),
       1},
      {"stdout's close after the failure line, EIO",
       missing,
       {{"close", "error=EIO", 1}},
       ENOENT,
       Out::kFailureLine,
       told("write", EIO),
       1},
      {"stdout's close after the usage line, EIO",
       "",
       {{"close", "error=EIO", 1}},
       EIO,
       Out::kUsage,
       told("write", EIO),
       1},
      // A 64-bit inode number in the first entry, as XFS, btrfs and NFS
      // give, must not stop a 32-bit build.
      {"an entry with a 64-bit inode number",
       small,
       {{"getdents64", "poke_exit=@arg2=0100000001000000", 1}},
       0,
       Out::kAll,
       "",
       0},
      // The read fails first; the write that fails after it is not told.
      // Three entries fit the output's buffer, whatever the path's length,
      // so the first write comes after the failed read.
      {"a read error, then a write error",
       small,
       {{"getdents64", "error=EIO", 2}, {"write", "error=ENOSPC", 1}},
       EIO,
       Out::kNothing,
       told("read", EIO),
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const StraceRun traced = run_injected(
        fixture, c.dir.empty() ? std::vector<std::string>{} : std::vector{c.dir}, c.injections);
    const bool listable = c.dir == small || c.dir == big;
    const std::vector<std::string> names =
        listable ? names_in_read_order(c.dir) : std::vector<std::string>{};
    std::string out;
    switch (c.out) {
      case Out::kFailureLine:
        out = failure_line(c.dir + "\\*.*", c.error);
        break;
      case Out::kUsage:
        out = std::string("usage: ") + LISTDIR_BINARY + " [path]\n";
        break;
      case Out::kNothing:
        break;
      case Out::kAll:
        out = listing(c.dir, names);
        break;
      case Out::kFirstRead: {
        const std::size_t first_read = entries_of_first_read(traced.trace);
        ASSERT_LT(first_read, names.size()) << "the fixture fits in one read";
        out = listing(c.dir,
                      {names.begin(), names.begin() + static_cast<std::ptrdiff_t>(first_read)});
        break;
      }
      case Out::kFirstWrite:
        out = listing(c.dir, names).substr(0, bytes_of_first_write(traced.trace));
        break;
    }
    EXPECT_TRUE(traced.run.out == out)
        << traced.run.out.size() << " bytes, not " << out.size() << "\n"
        << traced.trace.substr(0, 4000);
    EXPECT_EQ(traced.run.err, c.err);
    EXPECT_EQ(traced.run.exit_status, c.status);
    EXPECT_NE(traced.trace.find("(INJECTED"), std::string::npos) << "nothing was injected";
  }
}

// Once the output has failed, the tool reads no further: nothing it read
// could be shown.
TEST_F(FaultInjection, AFailedOutputStopsTheReading) {
  TempDir fixture;
  const std::string big = fixture.add_dir_of_files("big", 20000);
  const StraceRun whole = run_injected(fixture, {big}, {});
  ASSERT_EQ(whole.run.exit_status, 0);
  ASSERT_GE(calls_of(whole.trace, "getdents64"), 20) << "too few reads to tell";

  // The first 64 KiB of lines need two or three reads.
  const StraceRun failed = run_injected(fixture, {big}, {{"write", "error=ENOSPC", 1}});
  EXPECT_EQ(failed.run.exit_status, 1);
  EXPECT_LE(calls_of(failed.trace, "getdents64"), 3) << failed.trace;
}
