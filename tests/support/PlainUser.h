// Checks that need file permissions to bind: the superuser reads every folder, so where the tests
// run as root (CI does) the check runs in a child that has become the unprivileged user nobody.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace brelinde::test_support {

struct PlainUserRun {
  bool ran = false;  // false: the check could not run as a plain user (why in output)
  std::string output;
};

// Runs check as a plain user and returns what it returned. As root, the folders in reachable are
// opened to others (read and enter) first, so that nobody can get to what the check looks at.
inline PlainUserRun AsPlainUser(const std::function<std::string()>& check,
                                const std::vector<std::string>& reachable = {}) {
  if (::geteuid() != 0) return {true, check()};
  for (const std::string& folder : reachable) ::chmod(folder.c_str(), 0755);
  int out[2];
  if (::pipe(out) != 0) return {false, std::string("pipe: ") + std::strerror(errno)};
  const pid_t child = ::fork();
  if (child < 0) return {false, std::string("fork: ") + std::strerror(errno)};
  if (child == 0) {
    ::close(out[0]);
    constexpr uid_t kNobody = 65534;
    std::string said;
    bool ok = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
    said = ok ? check() : std::string("cannot become nobody: ") + std::strerror(errno);
    for (size_t at = 0; at < said.size();) {
      const ssize_t n = ::write(out[1], said.data() + at, said.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(ok ? 0 : 1);  // no destructors or exit handlers of the test process run twice
  }
  ::close(out[1]);
  PlainUserRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.ran = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.ran && run.output.empty()) run.output = "the plain user's process did not end well";
  return run;
}

}  // namespace brelinde::test_support
