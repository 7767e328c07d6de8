// SPDX-FileCopyrightText: 2026 The usbio2-list authors
// SPDX-License-Identifier: MIT

// Runs two or more commands in turn, N times each, alternating, and prints the wall times of
// each in microseconds, one line per command in the order given: "A_1_US A_2_US ...". Output
// of the commands is discarded.
//
//   alternate_runs N COMMAND_A... -- COMMAND_B... [-- COMMAND_C...]...

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double RunOnce(std::vector<char*>& argv) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const auto end = std::chrono::steady_clock::now();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    std::fprintf(stderr, "alternate_runs: cannot run %s\n", argv[0]);
    std::exit(2);
  }
  return std::chrono::duration<double, std::micro>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 0;
  std::vector<std::vector<char*>> commands(1);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      commands.emplace_back();
    } else {
      commands.back().push_back(argv[i]);
    }
  }
  const bool empty = std::any_of(commands.begin(), commands.end(),
                                 [](const std::vector<char*>& c) { return c.empty(); });
  if (runs < 1 || commands.size() < 2 || empty) {
    std::fprintf(stderr,
                 "usage: alternate_runs N COMMAND_A... -- COMMAND_B... [-- COMMAND...]...\n");
    return 2;
  }
  for (auto& command : commands) command.push_back(nullptr);

  // Warm all: the first run pays for the page cache.
  for (auto& command : commands) RunOnce(command);
  std::vector<std::vector<double>> times(commands.size());
  for (int run = 0; run < runs; ++run) {
    for (std::size_t c = 0; c < commands.size(); ++c) times[c].push_back(RunOnce(commands[c]));
  }
  for (const auto& samples : times) {
    for (std::size_t i = 0; i < samples.size(); ++i)
      std::printf(i + 1 < samples.size() ? "%.1f " : "%.1f\n", samples[i]);
  }
  return 0;
}
