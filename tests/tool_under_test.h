// The built tool that the end-to-end tests run.

#ifndef LISTDIR_TESTS_TOOL_UNDER_TEST_H_
#define LISTDIR_TESTS_TOOL_UNDER_TEST_H_

#include <string>
#include <vector>

#include "run_tool.h"

// Runs the tool with `args` after its program name.
inline ToolRun run_listdir(const std::vector<std::string>& args, const RunOptions& options = {}) {
  std::vector<std::string> argv{"listdir"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(LISTDIR_BINARY, argv, options);
}

#endif  // LISTDIR_TESTS_TOOL_UNDER_TEST_H_
