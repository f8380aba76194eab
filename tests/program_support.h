// Helpers of the tests that start the real program: a child process in a scratch folder with its
// output captured, its end awaited, and HTTP/1.0 requests to its data server on loopback.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace tavora::test {

/// A free TCP port on loopback (free at the moment of asking).
int FreePort();
/// One HTTP/1.0 request; the whole answer, or "" when nobody listens.
std::string HttpGet(int port, const std::string& path);
/// The body of an HTTP answer.
std::string HttpBody(const std::string& answer);

/// The program started in `folder` with `args`; stdout and stderr go to `output` (relative to
/// `folder`, or absolute).
pid_t StartProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
                   const std::filesystem::path& output = "out.txt");
/// Waits for the child; its exit status, 128 + signal when killed, -1 (and the child killed)
/// after `limit`.
int WaitProgram(pid_t pid, std::chrono::seconds limit);
/// StartProgram, then WaitProgram.
int RunProgram(const std::filesystem::path& folder, const std::vector<std::string>& args,
               std::chrono::seconds limit = std::chrono::seconds(120));
/// Whole text of a file ("" when it cannot be read).
std::string ReadText(const std::filesystem::path& file);

}  // namespace tavora::test
