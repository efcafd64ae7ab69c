// Preloaded into the demo host by the test that holds every bus it may meet: records each
// connect(2) the process makes, whether it succeeds or not, and each process that loads it, one
// line each appended to the file ECS_CONNECT_LOG names:
//   "connect\t<process id>\t<parent's id>\t<thread name>\t<address>\t<errno, 0 on success>"
//   "process\t<process id>\t<parent's id>\t<thread name>\t<executable>\t0"
//   "exec\t<process id>\t<parent's id>\t<thread name>\t<program>\t<1: the environment keeps the record, 0: not>"
// An address is "unix:<path>", "unix:@<abstract name>", "inet:<address>:<port>", "inet6:[<address>]:<port>"
// or "family:<number>"; bytes that are not printable are written as \xNN. Children inherit the
// preload with the environment: each process of the run says itself, so that the host's children
// are accounted for as the host is; a program started with an environment that drops the preload
// or the log is told by its exec line (execve, posix_spawn, posix_spawnp: the calls that hand a
// program an environment of the caller's; the others pass on the process's own).
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string printable(const char* bytes, size_t size)
{
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out.push_back(char(c));
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        }
    }
    return out;
}

std::string addressOf(const sockaddr* address, socklen_t length)
{
    if (!address || length < socklen_t(sizeof(sa_family_t)))
        return "none";
    switch (address->sa_family) {
    case AF_UNIX: {
        const auto* unix = reinterpret_cast<const sockaddr_un*>(address);
        const size_t size = length > offsetof(sockaddr_un, sun_path) ? length - offsetof(sockaddr_un, sun_path) : 0;
        if (size == 0)
            return "unix:";
        if (unix->sun_path[0] == '\0')
            return "unix:@" + printable(unix->sun_path + 1, size - 1);
        size_t end = 0;
        while (end < size && unix->sun_path[end] != '\0')
            ++end;
        return "unix:" + printable(unix->sun_path, end);
    }
    case AF_INET: {
        const auto* inet = reinterpret_cast<const sockaddr_in*>(address);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &inet->sin_addr, text, sizeof text);
        return std::string("inet:") + text + ":" + std::to_string(ntohs(inet->sin_port));
    }
    case AF_INET6: {
        const auto* inet = reinterpret_cast<const sockaddr_in6*>(address);
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, &inet->sin6_addr, text, sizeof text);
        return std::string("inet6:[") + text + "]:" + std::to_string(ntohs(inet->sin6_port));
    }
    default: return "family:" + std::to_string(address->sa_family);
    }
}

void record(const char* kind, const std::string& what, int error)
{
    const char* log = std::getenv("ECS_CONNECT_LOG");
    if (!log || !*log)
        return;
    char name[32] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    const std::string line =
        std::string(kind) + "\t" + std::to_string(::getpid()) + "\t" + std::to_string(::getppid()) + "\t" +
        printable(name, std::char_traits<char>::length(name)) + "\t" + what + "\t" + std::to_string(error) + "\n";
    // One write of the whole line: the threads' and processes' lines never mix.
    const int file = ::open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(file, line.data(), line.size());
    ::close(file);
}

// Each process that loads the library, as it starts.
__attribute__((constructor)) void recordProcess()
{
    char executable[PATH_MAX] = {};
    const ssize_t size = ::readlink("/proc/self/exe", executable, sizeof executable - 1);
    record("process", size > 0 ? printable(executable, size_t(size)) : std::string("?"), 0);
}

// Whether `environment` keeps this library preloaded and the log named.
bool keepsRecord(char* const environment[])
{
    Dl_info self{};
    if (!::dladdr(reinterpret_cast<void*>(&recordProcess), &self) || !self.dli_fname)
        return false;
    const std::string log = std::string("ECS_CONNECT_LOG=") + std::getenv("ECS_CONNECT_LOG");
    bool preloaded = false;
    bool logged = false;
    for (char* const* entry = environment; entry && *entry; ++entry) {
        const std::string variable = *entry;
        preloaded |= variable.rfind("LD_PRELOAD=", 0) == 0 && variable.find(self.dli_fname) != std::string::npos;
        logged |= variable == log;
    }
    return preloaded && logged;
}

// A program started: its name, and whether its environment keeps the record going.
void noteExec(const char* program, char* const envp[])
{
    if (std::getenv("ECS_CONNECT_LOG"))
        record("exec", printable(program, std::char_traits<char>::length(program)), keepsRecord(envp) ? 1 : 0);
}

}  // namespace

extern "C" {

int execve(const char* path, char* const argv[], char* const envp[])
{
    using Execve = int (*)(const char*, char* const[], char* const[]);
    static const auto real = reinterpret_cast<Execve>(::dlsym(RTLD_NEXT, "execve"));
    noteExec(path, envp);
    return real(path, argv, envp);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                          char* const[], char* const[]);
    static const auto real = reinterpret_cast<Spawn>(::dlsym(RTLD_NEXT, "posix_spawn"));
    noteExec(path, envp);
    return real(pid, path, actions, attributes, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    using Spawn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                          char* const[], char* const[]);
    static const auto real = reinterpret_cast<Spawn>(::dlsym(RTLD_NEXT, "posix_spawnp"));
    noteExec(file, envp);
    return real(pid, file, actions, attributes, argv, envp);
}

int connect(int socket, const sockaddr* address, socklen_t length)
{
    using Connect = int (*)(int, const sockaddr*, socklen_t);
    static const auto real = reinterpret_cast<Connect>(::dlsym(RTLD_NEXT, "connect"));
    const int result = real(socket, address, length);
    const int error = result == 0 ? 0 : errno;
    record("connect", addressOf(address, length), error);
    errno = error;
    return result;
}
}
