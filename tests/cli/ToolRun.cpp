/*
 * Runs programs as child processes for the tests and collects what they print. RunProgram waits
 * for the child to end, while BackgroundProgram leaves it running and talks to it through pipes;
 * both start it with Spawn. The parent closes its copies of the child's pipe ends right after the
 * start, because a reader sees the end of a pipe only when no write end is open any more. A free
 * loopback port and a self-removing temporary folder complete the helpers.
 */
#include "ToolRun.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tavrin::test {

namespace {

// Inherited TAVRIN_ variables and XDG_CONFIG_HOME are dropped, so settings in the shell that
// starts the tests cannot change a result; only those in `env` reach the child.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& env)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        if (text.rfind("TAVRIN_", 0) == 0 || text.rfind("XDG_CONFIG_HOME=", 0) == 0) {
            continue;
        }
        entries.push_back(text);
    }
    for (const auto& [name, value] : env) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers lead into `texts`, which must outlive them unchanged; the closing null marks the
// end of the list for execve.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads both pipes to their end at once, so that neither fills up while the other is read.
void Drain(int outFd, int errFd, ToolResult& result)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        for (int k = 0; k < 2; ++k) {
            // poll skips a negative descriptor and sets its revents to 0, so a finished pipe is
            // left alone while the other is still read.
            if (fds[k].fd < 0 || fds[k].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[k]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            }
        }
    }
}

// Starts `program` with its standard streams on the given descriptors (-1: /dev/null).
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::map<std::string, std::string>& env, int in, int out, int err)
{
    // All strings and pointer lists are built before the fork: another thread may hold the
    // allocator's lock at that moment, so the child must not allocate.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> envp = ChildEnvironment(env);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(envp);
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("no fork");
    }
    if (child == 0) {
        const int null = open("/dev/null", O_RDWR);
        // dup2 leaves close-on-exec off on the copy, so these three streams survive execve
        // although the pipes were opened with O_CLOEXEC.
        dup2(in >= 0 ? in : null, STDIN_FILENO);
        dup2(out >= 0 ? out : null, STDOUT_FILENO);
        dup2(err >= 0 ? err : null, STDERR_FILENO);
        closefrom(STDERR_FILENO + 1);
        execve(argvPointers[0], argvPointers.data(), envPointers.data());
        // Reached only when execve failed. _exit leaves the parent's buffered output and exit
        // handlers, copied by the fork, untouched.
        _exit(127);
    }
    return child;
}

int ExitStatus(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives 128 plus its number, as in a shell: SIGTERM, 15, gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ToolResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const std::string& input)
{
    int inPipe[2];
    int outPipe[2];
    int errPipe[2];
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
        pipe2(errPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    const pid_t child = Spawn(program, args, env, inPipe[0], outPipe[1], errPipe[1]);
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // The input is a few short lines: it fits the pipe, so writing it first cannot block.
    if (!input.empty() && write(inPipe[1], input.data(), input.size()) < 0) {
        throw std::runtime_error("no input");
    }
    // Gives the child the end of its input, without which a program reading to the end would wait
    // forever.
    close(inPipe[1]);
    ToolResult result;
    // Drained before the wait, since a child blocked on a full pipe would never exit.
    Drain(outPipe[0], errPipe[0], result);
    result.status = ExitStatus(child);
    return result;
}

ToolResult RunTool(const std::vector<std::string>& args,
                   const std::map<std::string, std::string>& env)
{
    return RunProgram(TAVRIN_TOOL, args, env);
}

BackgroundProgram::BackgroundProgram(const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env,
                                     BackgroundStreams streams)
{
    int outPipe[2];
    int inPipe[2] = {-1, -1};
    if (pipe2(outPipe, O_CLOEXEC) != 0 || (streams.input && pipe2(inPipe, O_CLOEXEC) != 0)) {
        throw std::runtime_error("no pipe");
    }
    // Without streams.input, inPipe[0] is still -1 and the child reads /dev/null. With errorsToo
    // both outputs share one pipe, so ReadLine returns lines of either.
    m_pid = Spawn(program, args, env, inPipe[0], outPipe[1], streams.errorsToo ? outPipe[1] : -1);
    close(outPipe[1]);
    m_out = outPipe[0];
    if (streams.input) {
        close(inPipe[0]);
        m_in = inPipe[1];
    }
}

BackgroundProgram::~BackgroundProgram()
{
    if (m_in >= 0) {
        close(m_in);
    }
    // Once WaitForExit has collected the child, its process number may belong to another process,
    // so no signal is sent then.
    if (!m_status) {
        kill(m_pid, SIGTERM);
        ExitStatus(m_pid);
    }
    close(m_out);
}

void BackgroundProgram::Send(const std::string& text)
{
    // A few short console lines: they fit the pipe, so the write does not block.
    if (m_in < 0 || write(m_in, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to the program's input");
    }
}

void BackgroundProgram::Interrupt()
{
    kill(m_pid, SIGINT);
}

// Checks every 10 ms and gives no value if the child still runs at the deadline. The status is
// kept in m_status because a child can be collected only once; later calls return it directly.
std::optional<int> BackgroundProgram::WaitForExit(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!m_status) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return m_status;
}

std::optional<std::string> BackgroundProgram::ReadLine(std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    // One read may bring several lines or part of one: after "a\nb" the call returns "a" and "b"
    // stays in m_pending for the next call. A timeout also keeps the partial line.
    while (m_pending.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{m_out, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t got = read(m_out, buffer, sizeof buffer);
        if (got <= 0) {
            return std::nullopt;
        }
        m_pending.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t end = m_pending.find('\n');
    std::string line = m_pending.substr(0, end);
    m_pending.erase(0, end + 1);
    return line;
}

int FreePort()
{
    // The address keeps port 0, which lets the system choose a port at bind; getsockname then
    // reads the choice back.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        close(fd);
        throw std::runtime_error("no free port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-cli-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so `pattern` holds the real path afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no temporary folder");
    }
    m_path = pattern;
}

TempDir::~TempDir()
{
    // Takes the error of a failed removal, which would otherwise be thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace tavrin::test
