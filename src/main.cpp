// SPDX-License-Identifier: MIT
// listdir: lists the entries of one directory, one line each, in the order
// the platform's directory search delivers them.

#include <cstdio>
#include <cstring>
#include <string_view>

#include "dir_search.h"
#include "output_writer.h"

namespace {

// "함수" and "실패" as bytes of the Korean code page CP949: the failure
// line carries them as they are, with no conversion for the console.
constexpr std::string_view kFailureStart = "\xC7\xD4\xBC\xF6 _findfirst() [";
constexpr std::string_view kFailureEnd = "] \xBD\xC7\xC6\xD0: ";

// Every outcome is status 0, except a listing cut short by a read error and
// output that could not be written. Only the first failure is told: once
// the output has failed the listing stops, so a read error comes first.
int exit_status(OutputWriter& out, int read_error = 0) {
  const int write_error = out.finish();
  const int error = read_error != 0 ? read_error : write_error;
  if (error == 0) {
    return 0;
  }
  // One line, written in one piece; nothing is left to tell where even
  // standard error fails.
  static OutputWriter told(stderr);
  told.put(read_error != 0 ? "listdir: read error: " : "listdir: write error: ");
  told.put(std::strerror(error));
  told.put('\n');
  told.finish();
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  // In static storage, the buffer's pages are touched only as it fills;
  // on the stack, the whole frame would be probed page by page at every
  // start.
  static OutputWriter out(stdout);

  if (argc < 2) {
    // An empty argument vector has no program name to show.
    out.put("usage: ");
    out.put(argc > 0 ? argv[0] : "listdir");
    out.put(" [path]\n");
    return exit_status(out);
  }

  const std::string_view path = argv[1];
  const SearchPattern file_path{path};

  DirSearch search;
  FoundEntry entry;
  const int error = search.start(file_path, &entry);
  if (error != 0) {
    out.put(kFailureStart);
    out.put(file_path.directory);
    out.put(SearchPattern::kEveryEntry);
    out.put(kFailureEnd);
    out.put_decimal(error);
    out.put('\n');
    return exit_status(out);
  }

  // Nothing more is read once the output has failed: it could not be shown.
  const LineStart line_start(path, '\\');
  int step = 0;
  do {
    if (!out.put_line<DirSearch::kNamesInWords>(line_start, entry.name)) {
      break;
    }
    step = search.next(&entry);
  } while (step == 0);
  search.end();
  return exit_status(out, step == kNoMoreEntries ? 0 : step);
}
