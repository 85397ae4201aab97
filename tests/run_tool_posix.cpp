// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "run_tool.h"

// POSIX leaves it to the program to declare, and macOS's headers do not.
extern char** environ;  // NOLINT(readability-redundant-declaration): not on macOS

namespace {

// A descriptor that no child inherits: only what start() hands on
// reaches the tool. pipe2 and mkostemp are not on every POSIX system.
int close_on_exec(int fd) {
  // A negative descriptor passes through untouched, so temp_file() can hand over the result of
  // mkstemp first and test it afterwards.
  if (fd >= 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    throw std::runtime_error("fcntl failed");
  }
  return fd;
}

void make_pipe(int (&fds)[2]) {
  if (pipe(fds) != 0) {
    throw std::runtime_error("pipe failed");
  }
  close_on_exec(fds[0]);
  close_on_exec(fds[1]);
}

// The pointers lead into `strings`, which must outlive them unchanged. The null at the end is how
// execve finds the end of the vector.
std::vector<char*> c_strings(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (const std::string& s : strings) {
    pointers.push_back(const_cast<char*>(s.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

int temp_file() {
  char name[] = "/tmp/listdir-run.XXXXXX";
  const int fd = close_on_exec(mkstemp(name));
  if (fd < 0) {
    throw std::runtime_error("mkstemp failed");
  }
  // The file loses its name at once but lives on until its last descriptor is closed, so nothing
  // stays behind in /tmp.
  unlink(name);
  return fd;
}

std::string read_all(int fd) {
  std::string bytes;
  // The child wrote through a duplicate of this descriptor, and duplicates share one offset, so it
  // stands after the output until it is moved back.
  lseek(fd, 0, SEEK_SET);
  char chunk[65536];
  ssize_t got;
  while ((got = read(fd, chunk, sizeof chunk)) > 0) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  close(fd);
  return bytes;
}

// Starts the child; `out_fd` becomes its standard output (-1: closed).
pid_t start(const std::string& program, const std::vector<std::string>& argv, int out_fd,
            int err_fd, const RunOptions& options) {
  std::vector<char*> c_argv = c_strings(argv);
  const pid_t pid = fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    // An ignored signal stays ignored across execve, so the default is set explicitly too,
    // whatever the tests themselves were started with.
    signal(SIGPIPE, options.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (options.file_size_limit != 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (out_fd >= 0) {
      dup2(out_fd, STDOUT_FILENO);
    } else {
      close(STDOUT_FILENO);
    }
    dup2(err_fd, STDERR_FILENO);
    for (const auto& [name, value] : options.environment) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    if (options.time_limit_seconds != 0) {
      // A pending alarm survives execve, so the time counts against the tool.
      alarm(options.time_limit_seconds);
    }
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, STDIN_FILENO);
    execve(program.c_str(), c_argv.data(), environ);
    // Reached only when execve fails, which the parent sees as exit status 127 and not as an
    // exception. _exit leaves alone the exit handlers and stdio buffers copied from the tests.
    _exit(127);
  }
  return pid;
}

void wait_for(pid_t pid, ToolRun* run) {
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    run->exit_status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    run->signal = WTERMSIG(status);
  }
}

}  // namespace

// Output goes to files and is read after the child has ended: a child that writes more than a pipe
// holds would block while the parent only waits.
ToolRun run_program(const std::string& program, const std::vector<std::string>& argv,
                    const RunOptions& options) {
  const int err_fd = temp_file();
  int out_fd = -1;
  switch (options.stdout_to) {
    case StdoutTo::kCapture:
      out_fd = temp_file();
      break;
    case StdoutTo::kDevFull:
      out_fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
      break;
    case StdoutTo::kClosed:
      break;
    case StdoutTo::kBrokenPipe: {
      int pipe_fds[2];
      make_pipe(pipe_fds);
      // No reader is left before the fork, so the child's first write already raises SIGPIPE, or
      // fails with EPIPE where that is ignored.
      close(pipe_fds[0]);
      out_fd = pipe_fds[1];
      break;
    }
  }
  const pid_t pid = start(program, argv, out_fd, err_fd, options);
  ToolRun run;
  wait_for(pid, &run);
  if (options.stdout_to == StdoutTo::kCapture) {
    run.out = read_all(out_fd);
  } else if (out_fd >= 0) {
    close(out_fd);
  }
  run.err = read_all(err_fd);
  return run;
}

ToolRun run_piped(const std::string& program, const std::vector<std::string>& argv,
                  const RunOptions& options, const std::function<bool()>& after_first_line) {
  int pipe_fds[2];
  make_pipe(pipe_fds);
  const int err_fd = temp_file();
  const pid_t pid = start(program, argv, pipe_fds[1], err_fd, options);
  // While the parent holds a write end, the reads below would never come to the end of the output,
  // even after the child is gone.
  close(pipe_fds[1]);
  ToolRun run;
  char byte;
  // Read byte by byte, so that nothing after the first newline leaves the pipe before the callback
  // runs. Output that ends without a newline ends the loop too, and the callback is still called.
  while (read(pipe_fds[0], &byte, 1) == 1) {
    run.out += byte;
    if (byte == '\n') {
      break;
    }
  }
  if (after_first_line()) {
    char chunk[65536];
    ssize_t got;
    while ((got = read(pipe_fds[0], chunk, sizeof chunk)) > 0) {
      run.out.append(chunk, static_cast<std::size_t>(got));
    }
  }
  // Closed before the wait: a child still writing then meets a broken pipe, where it could
  // otherwise block on a full one and never end.
  close(pipe_fds[0]);
  wait_for(pid, &run);
  run.err = read_all(err_fd);
  return run;
}
