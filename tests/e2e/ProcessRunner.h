#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace quarnel::testing {

// Child processes for the whole-session tests: started without a shell, with exactly the
// environment given, and waited for with a limit.

// Starts `argv` (searched on the PATH of `environment`) with `environment` ("NAME=value"
// entries), standard output and standard error going to `outputFile` ("" keeps the test's).
// Returns the process id, or -1.
pid_t StartProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, const std::string& outputFile = "");

// Waits up to `seconds` for `pid`. Returns its exit status (0 to 255); -1 when it was ended by a
// signal, or when it had to be killed because the time ran out.
int WaitForProcess(pid_t pid, double seconds);

// StartProcess and WaitForProcess in one; the output is returned in `output` when given.
int RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
               double seconds, std::string* output = nullptr);

// The test process's own environment with the entries of `changes` ("NAME=value" sets,
// "NAME" alone removes) applied.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

}  // namespace quarnel::testing
