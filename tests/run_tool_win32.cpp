// SPDX-License-Identifier: MIT
#include <windows.h>

#include <stdexcept>

#include "run_tool.h"

namespace {

// Handles the child inherits: only those made for it are inheritable.
SECURITY_ATTRIBUTES inherited() {
  SECURITY_ATTRIBUTES attributes{};
  attributes.nLength = sizeof attributes;
  attributes.bInheritHandle = TRUE;
  return attributes;
}

// A file that goes away when its last handle is closed.
HANDLE temp_file() {
  char folder[MAX_PATH + 1];
  char name[MAX_PATH + 1];
  // With 0 as its number, GetTempFileNameA picks an unused name and creates an empty file under
  // it, which CREATE_ALWAYS below then replaces.
  if (GetTempPathA(sizeof folder, folder) == 0 || GetTempFileNameA(folder, "ldr", 0, name) == 0) {
    throw std::runtime_error("no temporary file name");
  }
  SECURITY_ATTRIBUTES attributes = inherited();
  const HANDLE file = CreateFileA(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot make a temporary file");
  }
  return file;
}

std::string read_all(HANDLE file) {
  // The inherited handle through which the child wrote shares its file position with this one, so
  // reading has to go back to the start.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  return bytes;
}

// One argument as the C runtime splits the command line: quoted where it
// holds a blank or a quote, with each run of backslashes before a quote
// doubled, and an inner quote escaped.
void append_argument(std::string* line, const std::string& argument) {
  // An empty argument goes on to the quotes, since without them it would vanish from the command
  // line.
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
    *line += argument;
    return;
  }
  *line += '"';
  std::size_t backslashes = 0;
  for (const char byte : argument) {
    if (byte == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only before a quote. Two of them and a quote become five and the
    // quote: four for the pair, one to escape the quote. Before another byte they are written as
    // they came, so a path's separators stay single.
    line->append(byte == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    *line += byte;
  }
  line->append(2 * backslashes, '\\');
  *line += '"';
}

// The environment of the tests, with `changes` made for as long as the
// object lives: a child started meanwhile inherits it.
class EnvironmentChanges {
 public:
  explicit EnvironmentChanges(const std::vector<std::pair<std::string, std::string>>& changes) {
    for (const auto& [name, value] : changes) {
      char old[32768];
      const DWORD size = GetEnvironmentVariableA(name.c_str(), old, sizeof old);
      saved_.push_back({name, std::string(old, size < sizeof old ? size : 0), size != 0});
      SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
  }
  ~EnvironmentChanges() {
    for (const Saved& saved : saved_) {
      // A null value removes the variable, which undoes a change that had added it.
      SetEnvironmentVariableA(saved.name.c_str(), saved.was_set ? saved.value.c_str() : nullptr);
    }
  }
  // A copy would put the saved values back a second time, at the end of its own life.
  EnvironmentChanges(const EnvironmentChanges&) = delete;
  EnvironmentChanges& operator=(const EnvironmentChanges&) = delete;

 private:
  struct Saved {
    std::string name;
    std::string value;
    bool was_set;
  };
  std::vector<Saved> saved_;
};

// Starts the child with `out` as its standard output (INVALID_HANDLE_VALUE:
// none) and `err` as its standard error.
HANDLE start(const std::string& program, const std::vector<std::string>& argv, HANDLE out,
             HANDLE err, const RunOptions& options) {
  std::string line;
  for (const std::string& argument : argv) {
    if (!line.empty()) {
      line += ' ';
    }
    append_argument(&line, argument);
  }
  SECURITY_ATTRIBUTES attributes = inherited();
  const HANDLE in = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                &attributes, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const EnvironmentChanges environment(options.environment);
  // Under load, wine at times fails to start a program that is there, with
  // ERROR_INTERNAL_ERROR: such a start is tried again, three times in all.
  BOOL started = FALSE;
  DWORD error = ERROR_INTERNAL_ERROR;
  for (int tries = 0; !started && error == ERROR_INTERNAL_ERROR && tries < 3; ++tries) {
    Sleep(100 * tries);
    started = CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                             nullptr, &startup, &process);
    error = started ? 0 : GetLastError();
  }
  CloseHandle(in);
  if (!started) {
    throw std::runtime_error("cannot start " + program + ": error " + std::to_string(error));
  }
  CloseHandle(process.hThread);
  return process.hProcess;
}

// Windows has no signals to report, so `signal` stays 0 and a crash shows as its exception code in
// the exit status: an access violation, 0xC0000005, reads as -1073741819.
void wait_for(HANDLE process, ToolRun* run) {
  WaitForSingleObject(process, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process, &status);
  run->exit_status = static_cast<int>(status);
  CloseHandle(process);
}

}  // namespace

// As the parent reads nothing until the child has ended, captured output goes to files, which
// unlike a pipe cannot fill up and block the child.
ToolRun run_program(const std::string& program, const std::vector<std::string>& argv,
                    const RunOptions& options) {
  const HANDLE err = temp_file();
  HANDLE out = INVALID_HANDLE_VALUE;
  switch (options.stdout_to) {
    case StdoutTo::kCapture:
      out = temp_file();
      break;
    case StdoutTo::kDevFull:
      throw std::runtime_error("Windows has no device whose writes fail as a full disk's");
    case StdoutTo::kClosed:
      break;
    case StdoutTo::kBrokenPipe: {
      HANDLE reader = nullptr;
      SECURITY_ATTRIBUTES attributes = inherited();
      if (!CreatePipe(&reader, &out, &attributes, 0)) {
        throw std::runtime_error("pipe failed");
      }
      // Both ends were made inheritable, so the reader has to be closed before start(), or the
      // child would hold a reader of its own pipe and its writes would not fail.
      CloseHandle(reader);
      break;
    }
  }
  const HANDLE process = start(program, argv, out, err, options);
  ToolRun run;
  wait_for(process, &run);
  if (options.stdout_to == StdoutTo::kCapture) {
    run.out = read_all(out);
  } else if (out != INVALID_HANDLE_VALUE) {
    CloseHandle(out);
  }
  run.err = read_all(err);
  return run;
}

ToolRun run_piped(const std::string& program, const std::vector<std::string>& argv,
                  const RunOptions& options, const std::function<bool()>& after_first_line) {
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  SECURITY_ATTRIBUTES attributes = inherited();
  if (!CreatePipe(&reader, &writer, &attributes, 0)) {
    throw std::runtime_error("pipe failed");
  }
  // The child is to inherit the writer alone. With a copy of the reader in the child, closing the
  // parent's would not break the pipe.
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  const HANDLE err = temp_file();
  const HANDLE process = start(program, argv, writer, err, options);
  // ReadFile reports the end of the output only when no writer is left, so the parent's copy must
  // go before the reading starts.
  CloseHandle(writer);
  ToolRun run;
  char byte = 0;
  DWORD got = 0;
  // One byte at a time leaves all that follows the first line in the pipe until the callback has
  // decided. A child that ends without a newline ends the loop as well.
  while (ReadFile(reader, &byte, 1, &got, nullptr) && got == 1) {
    run.out += byte;
    if (byte == '\n') {
      break;
    }
  }
  if (after_first_line()) {
    char chunk[65536];
    while (ReadFile(reader, chunk, sizeof chunk, &got, nullptr) && got > 0) {
      run.out.append(chunk, got);
    }
  }
  // Closing comes before waiting, so that a child blocked on a full pipe gets a write error and
  // can end, instead of holding up the wait forever.
  CloseHandle(reader);
  wait_for(process, &run);
  run.err = read_all(err);
  return run;
}
