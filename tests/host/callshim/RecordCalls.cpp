// Preloaded into the demo host by the tests that hold what its processes reach: records each call
// below that a process makes, whether it succeeds or not, and each process that loads it, one line
// each appended to the file ECS_CALL_LOG names:
//   "<call>\t<ms>\t<process id>\t<parent's id>\t<thread name>\t<what>\t<detail>\t<errno, 0 on success>"
// <ms> counts from the process's start (its start time in /proc/self/stat, whole clock ticks), so
// that the lines of one process compare with the moments the host reports. <call>, what and detail:
//   process                  the executable, as the process loads the library; -
//   exec                     the program (execve, posix_spawn, posix_spawnp: the calls that hand a
//                            program an environment of the caller's; the others pass on the
//                            process's own); 1: the environment keeps the record, 0: not
//   connect                  the address; -
//   sendto, sendmsg          the address sent to; "given", or "connected" for the socket's peer
//   open, open64, openat, openat64, __open_2, __open64_2, __openat_2, __openat64_2, creat, creat64,
//   fopen, fopen64, freopen, freopen64
//                            the path; "write" when the call may change or make the file (a write
//                            access, O_CREAT, O_TRUNC, O_TMPFILE, or a mode that writes), else "read"
//   mkstemp, mkstemp64, mkostemp, mkostemp64, mkstemps, mkstemps64, mkostemps, mkostemps64
//                            the file made (the template when none was); "write"
//   rename, renameat, renameat2
//                            the new name, which the call replaces; the old one
//   chmod, fchmod, fchmodat  the path (fchmod's descriptor's, as /proc/self/fd names it); the mode
//   link, linkat             the new name; the file linked (a descriptor's path for AT_EMPTY_PATH)
//   symlink, symlinkat       the new name; what the link says
//   truncate, truncate64     the path; the length
//   mknod, mknodat, mkfifo, mkfifoat
//                            the path; the mode
// A path relative to the working directory or to a directory's descriptor is written whole. An
// address is "unix:<path>", "unix:@<abstract name>", "inet:<address>:<port>",
// "inet6:[<address>]:<port>", "family:<number>" or "none"; bytes that are not printable are written
// as \xNN. Children inherit the preload with the environment: each process of the run says itself,
// and a program started with an environment that drops the preload or the log is told by its exec
// line.
// What it cannot see: calls glibc makes inside itself without going through the symbol table
// (fopen's and mkstemp's own open, syslog's connect and send, the name service's files, tmpfile),
// system calls made directly (syscall(2), io_uring, openat2), bytes written to a descriptor
// already open (write, pwrite, send, sendmmsg, copy_file_range), programs linked statically or run
// set-user-ID, where the loader ignores the preload, and whatever the program does before the
// loader runs this library's constructor.
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// The record's own file work goes straight to the kernel: it is never recorded, and never calls
// back into the functions below.
int rawOpen(const char* path, int flags, mode_t mode = 0)
{
    return int(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

void rawClose(int fd)
{
    ::syscall(SYS_close, fd);
}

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

std::string printable(const char* text)
{
    return text ? printable(text, std::strlen(text)) : std::string("none");
}

std::string octal(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0%o", value);
    return text;
}

// What a descriptor is open on, as /proc/self/fd names it.
std::string pathOfDescriptor(int fd)
{
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    const long size = ::syscall(SYS_readlinkat, AT_FDCWD, link, target, sizeof target);
    return size > 0 ? std::string(target, size_t(size)) : "fd:" + std::to_string(fd);
}

// `path` whole: relative ones from the working directory or from the directory `at` is open on.
std::string wholePath(int at, const char* path)
{
    if (!path)
        return "none";
    if (path[0] == '/')
        return printable(path);
    std::string base;
    if (at == AT_FDCWD) {
        char cwd[PATH_MAX];
        if (::syscall(SYS_getcwd, cwd, sizeof cwd) > 0)
            base = cwd;
    } else {
        base = pathOfDescriptor(at);
    }
    if (base.empty())
        return printable(path);
    if (*path == '\0')
        return printable(base.data(), base.size());
    return printable(base.data(), base.size()) + (base.back() == '/' ? "" : "/") + printable(path);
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

// Where a send goes: the address it names, else the connected socket's peer.
std::string destination(int socket, const sockaddr* address, socklen_t length, std::string& how)
{
    if (address && length > 0) {
        how = "given";
        return addressOf(address, length);
    }
    how = "connected";
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return "none";
    return addressOf(reinterpret_cast<const sockaddr*>(&peer), size);
}

// The process's start on CLOCK_BOOTTIME, in ms: field 22 of /proc/self/stat, in clock ticks. Read
// again in a child forked without an exec, which starts anew.
long long startedMs()
{
    static std::atomic<pid_t> readFor{0};
    static std::atomic<long long> started{0};
    const pid_t pid = ::getpid();
    if (readFor.load() == pid)
        return started.load();
    char text[1024] = {};
    const int fd = rawOpen("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    long size = 0;
    if (fd >= 0) {
        size = ::syscall(SYS_read, fd, text, sizeof text - 1);
        rawClose(fd);
    }
    long long ms = 0;
    // The command in brackets may hold blanks: the fields are counted after it.
    const char* close = size > 0 ? std::strrchr(text, ')') : nullptr;
    if (close) {
        const char* field = close + 2;
        for (int n = 3; n < 22 && field; ++n) {
            field = std::strchr(field, ' ');
            if (field)
                ++field;
        }
        const long perSecond = ::sysconf(_SC_CLK_TCK);
        if (field && perSecond > 0)
            ms = std::strtoll(field, nullptr, 10) * 1000 / perSecond;
    }
    started.store(ms);
    readFor.store(pid);
    return ms;
}

long long sinceStartMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const long long ms = (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000 - startedMs();
    return ms > 0 ? ms : 0;
}

void record(const char* call, const std::string& what, const std::string& detail, int error)
{
    const int saved = errno;
    const char* log = std::getenv("ECS_CALL_LOG");
    if (log && *log) {
        char name[17] = {};
        ::prctl(PR_GET_NAME, name);
        const std::string line = std::string(call) + "\t" + std::to_string(sinceStartMs()) + "\t" +
                                 std::to_string(::getpid()) + "\t" + std::to_string(::getppid()) + "\t" +
                                 printable(name, std::strlen(name)) + "\t" + what + "\t" +
                                 (detail.empty() ? "-" : detail) + "\t" + std::to_string(error) + "\n";
        // One write of the whole line: the threads' and processes' lines never mix.
        const int file = rawOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0) {
            ::syscall(SYS_write, file, line.data(), line.size());
            rawClose(file);
        }
    }
    errno = saved;
}

// Taken just after the call: its errno for the record (0 when it succeeded), and again for the
// caller once the record is written.
class AfterCall
{
public:
    explicit AfterCall(bool failed) : m_errno(errno), m_failed(failed) {}
    AfterCall(const AfterCall&) = delete;
    AfterCall& operator=(const AfterCall&) = delete;
    ~AfterCall() { errno = m_errno; }
    int error() const { return m_failed ? m_errno : 0; }

private:
    int m_errno;
    bool m_failed;
};

bool writesByFlags(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | __O_TMPFILE)) != 0;
}

bool writesByMode(const char* mode)
{
    return mode && (std::strpbrk(mode, "wa+") != nullptr);
}

const char* accessOf(bool writes)
{
    return writes ? "write" : "read";
}

// Each process that loads the library, as it starts.
__attribute__((constructor)) void recordProcess()
{
    char executable[PATH_MAX] = {};
    const long size = ::syscall(SYS_readlinkat, AT_FDCWD, "/proc/self/exe", executable, sizeof executable - 1);
    record("process", size > 0 ? printable(executable, size_t(size)) : std::string("?"), "", 0);
}

// Whether `environment` keeps this library preloaded and the log named.
bool keepsRecord(char* const environment[])
{
    Dl_info self{};
    if (!::dladdr(reinterpret_cast<void*>(&recordProcess), &self) || !self.dli_fname)
        return false;
    const std::string log = std::string("ECS_CALL_LOG=") + std::getenv("ECS_CALL_LOG");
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
    if (std::getenv("ECS_CALL_LOG"))
        record("exec", printable(program), keepsRecord(envp) ? "1" : "0", 0);
}

// The next definition of `name` after this library's: libc's.
template<typename Function> Function next(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// An open by any of its names: the mode is read only where the flags say one was given.
template<typename Open> int recordOpen(const char* call, Open open, int at, const char* path, int flags, mode_t mode)
{
    const int fd = open(mode);
    const AfterCall after(fd < 0);
    record(call, wholePath(at, path), accessOf(writesByFlags(flags)), after.error());
    return fd;
}

mode_t modeOf(int flags, va_list arguments)
{
    return (flags & (O_CREAT | __O_TMPFILE)) != 0 ? mode_t(va_arg(arguments, unsigned)) : 0;
}

FILE* recordFopen(const char* call, FILE* file, const char* path, const char* mode)
{
    const AfterCall after(file == nullptr);
    record(call, wholePath(AT_FDCWD, path), accessOf(writesByMode(mode)), after.error());
    return file;
}

int recordTemporary(const char* call, int fd, const char* made)
{
    const AfterCall after(fd < 0);
    record(call, wholePath(AT_FDCWD, made), "write", after.error());
    return fd;
}

}  // namespace

extern "C" {

int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int at, const char* path, int flags);
int __openat64_2(int at, const char* path, int flags);

int execve(const char* path, char* const argv[], char* const envp[])
{
    static const auto real = next<int (*)(const char*, char* const[], char* const[])>("execve");
    noteExec(path, envp);
    return real(path, argv, envp);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    static const auto real = next<decltype(&::posix_spawn)>("posix_spawn");
    noteExec(path, envp);
    return real(pid, path, actions, attributes, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[])
{
    static const auto real = next<decltype(&::posix_spawnp)>("posix_spawnp");
    noteExec(file, envp);
    return real(pid, file, actions, attributes, argv, envp);
}

int connect(int socket, const sockaddr* address, socklen_t length)
{
    static const auto real = next<decltype(&::connect)>("connect");
    const int result = real(socket, address, length);
    const AfterCall after(result != 0);
    record("connect", addressOf(address, length), "", after.error());
    return result;
}

ssize_t sendto(int socket, const void* buffer, size_t length, int flags, const sockaddr* address,
               socklen_t addressLength)
{
    static const auto real = next<decltype(&::sendto)>("sendto");
    const ssize_t sent = real(socket, buffer, length, flags, address, addressLength);
    const AfterCall after(sent < 0);
    std::string how;
    const std::string to = destination(socket, address, addressLength, how);
    record("sendto", to, how, after.error());
    return sent;
}

ssize_t sendmsg(int socket, const msghdr* message, int flags)
{
    static const auto real = next<decltype(&::sendmsg)>("sendmsg");
    const ssize_t sent = real(socket, message, flags);
    const AfterCall after(sent < 0);
    std::string how;
    const std::string to = destination(socket, message ? static_cast<const sockaddr*>(message->msg_name) : nullptr,
                                       message ? message->msg_namelen : 0, how);
    record("sendmsg", to, how, after.error());
    return sent;
}

int open(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return recordOpen(
        "open", [&](mode_t m) { return real(path, flags, m); }, AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return recordOpen(
        "open64", [&](mode_t m) { return real(path, flags, m); }, AT_FDCWD, path, flags, mode);
}

int openat(int at, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return recordOpen(
        "openat", [&](mode_t m) { return real(at, path, flags, m); }, at, path, flags, mode);
}

int openat64(int at, const char* path, int flags, ...)
{
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return recordOpen(
        "openat64", [&](mode_t m) { return real(at, path, flags, m); }, at, path, flags, mode);
}

// The fortified opens: no mode, as the flags make none.
int __open_2(const char* path, int flags)
{
    static const auto real = next<int (*)(const char*, int)>("__open_2");
    return recordOpen(
        "__open_2", [&](mode_t) { return real(path, flags); }, AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    static const auto real = next<int (*)(const char*, int)>("__open64_2");
    return recordOpen(
        "__open64_2", [&](mode_t) { return real(path, flags); }, AT_FDCWD, path, flags, 0);
}

int __openat_2(int at, const char* path, int flags)
{
    static const auto real = next<int (*)(int, const char*, int)>("__openat_2");
    return recordOpen(
        "__openat_2", [&](mode_t) { return real(at, path, flags); }, at, path, flags, 0);
}

int __openat64_2(int at, const char* path, int flags)
{
    static const auto real = next<int (*)(int, const char*, int)>("__openat64_2");
    return recordOpen(
        "__openat64_2", [&](mode_t) { return real(at, path, flags); }, at, path, flags, 0);
}

int creat(const char* path, mode_t mode)
{
    static const auto real = next<int (*)(const char*, mode_t)>("creat");
    return recordOpen(
        "creat", [&](mode_t m) { return real(path, m); }, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode)
{
    static const auto real = next<int (*)(const char*, mode_t)>("creat64");
    return recordOpen(
        "creat64", [&](mode_t m) { return real(path, m); }, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    return recordFopen("fopen", real(path, mode), path, mode);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    return recordFopen("fopen64", real(path, mode), path, mode);
}

// Without a path the stream's own file is opened again in the new mode.
FILE* freopen(const char* path, const char* mode, FILE* stream)
{
    static const auto real = next<FILE* (*)(const char*, const char*, FILE*)>("freopen");
    const std::string own = path || !stream ? std::string() : pathOfDescriptor(::fileno(stream));
    FILE* file = real(path, mode, stream);
    const AfterCall after(file == nullptr);
    record("freopen", path ? wholePath(AT_FDCWD, path) : own, accessOf(writesByMode(mode)), after.error());
    return file;
}

FILE* freopen64(const char* path, const char* mode, FILE* stream)
{
    static const auto real = next<FILE* (*)(const char*, const char*, FILE*)>("freopen64");
    const std::string own = path || !stream ? std::string() : pathOfDescriptor(::fileno(stream));
    FILE* file = real(path, mode, stream);
    const AfterCall after(file == nullptr);
    record("freopen64", path ? wholePath(AT_FDCWD, path) : own, accessOf(writesByMode(mode)), after.error());
    return file;
}

int mkstemp(char* name)
{
    static const auto real = next<int (*)(char*)>("mkstemp");
    return recordTemporary("mkstemp", real(name), name);
}

int mkstemp64(char* name)
{
    static const auto real = next<int (*)(char*)>("mkstemp64");
    return recordTemporary("mkstemp64", real(name), name);
}

int mkostemp(char* name, int flags)
{
    static const auto real = next<int (*)(char*, int)>("mkostemp");
    return recordTemporary("mkostemp", real(name, flags), name);
}

int mkostemp64(char* name, int flags)
{
    static const auto real = next<int (*)(char*, int)>("mkostemp64");
    return recordTemporary("mkostemp64", real(name, flags), name);
}

int mkstemps(char* name, int suffix)
{
    static const auto real = next<int (*)(char*, int)>("mkstemps");
    return recordTemporary("mkstemps", real(name, suffix), name);
}

int mkstemps64(char* name, int suffix)
{
    static const auto real = next<int (*)(char*, int)>("mkstemps64");
    return recordTemporary("mkstemps64", real(name, suffix), name);
}

int mkostemps(char* name, int suffix, int flags)
{
    static const auto real = next<int (*)(char*, int, int)>("mkostemps");
    return recordTemporary("mkostemps", real(name, suffix, flags), name);
}

int mkostemps64(char* name, int suffix, int flags)
{
    static const auto real = next<int (*)(char*, int, int)>("mkostemps64");
    return recordTemporary("mkostemps64", real(name, suffix, flags), name);
}

int rename(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    const int result = real(from, to);
    const AfterCall after(result != 0);
    record("rename", wholePath(AT_FDCWD, to), wholePath(AT_FDCWD, from), after.error());
    return result;
}

int renameat(int fromAt, const char* from, int toAt, const char* to)
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    const int result = real(fromAt, from, toAt, to);
    const AfterCall after(result != 0);
    record("renameat", wholePath(toAt, to), wholePath(fromAt, from), after.error());
    return result;
}

int renameat2(int fromAt, const char* from, int toAt, const char* to, unsigned flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    const int result = real(fromAt, from, toAt, to, flags);
    const AfterCall after(result != 0);
    record("renameat2", wholePath(toAt, to), wholePath(fromAt, from), after.error());
    return result;
}

int chmod(const char* path, mode_t mode)
{
    static const auto real = next<int (*)(const char*, mode_t)>("chmod");
    const int result = real(path, mode);
    const AfterCall after(result != 0);
    record("chmod", wholePath(AT_FDCWD, path), octal(mode), after.error());
    return result;
}

int fchmod(int fd, mode_t mode)
{
    static const auto real = next<int (*)(int, mode_t)>("fchmod");
    const int result = real(fd, mode);
    const AfterCall after(result != 0);
    record("fchmod", printable(pathOfDescriptor(fd).c_str()), octal(mode), after.error());
    return result;
}

int fchmodat(int at, const char* path, mode_t mode, int flags)
{
    static const auto real = next<int (*)(int, const char*, mode_t, int)>("fchmodat");
    const int result = real(at, path, mode, flags);
    const AfterCall after(result != 0);
    record("fchmodat", wholePath(at, path), octal(mode), after.error());
    return result;
}

int link(const char* from, const char* to)
{
    static const auto real = next<int (*)(const char*, const char*)>("link");
    const int result = real(from, to);
    const AfterCall after(result != 0);
    record("link", wholePath(AT_FDCWD, to), wholePath(AT_FDCWD, from), after.error());
    return result;
}

int linkat(int fromAt, const char* from, int toAt, const char* to, int flags)
{
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    const std::string linked = (flags & AT_EMPTY_PATH) && *from == '\0' ? printable(pathOfDescriptor(fromAt).c_str())
                                                                        : wholePath(fromAt, from);
    const int result = real(fromAt, from, toAt, to, flags);
    const AfterCall after(result != 0);
    record("linkat", wholePath(toAt, to), linked, after.error());
    return result;
}

int symlink(const char* target, const char* name)
{
    static const auto real = next<int (*)(const char*, const char*)>("symlink");
    const int result = real(target, name);
    const AfterCall after(result != 0);
    record("symlink", wholePath(AT_FDCWD, name), printable(target), after.error());
    return result;
}

int symlinkat(const char* target, int at, const char* name)
{
    static const auto real = next<int (*)(const char*, int, const char*)>("symlinkat");
    const int result = real(target, at, name);
    const AfterCall after(result != 0);
    record("symlinkat", wholePath(at, name), printable(target), after.error());
    return result;
}

int truncate(const char* path, off_t length)
{
    static const auto real = next<int (*)(const char*, off_t)>("truncate");
    const int result = real(path, length);
    const AfterCall after(result != 0);
    record("truncate", wholePath(AT_FDCWD, path), std::to_string(length), after.error());
    return result;
}

int truncate64(const char* path, off64_t length)
{
    static const auto real = next<int (*)(const char*, off64_t)>("truncate64");
    const int result = real(path, length);
    const AfterCall after(result != 0);
    record("truncate64", wholePath(AT_FDCWD, path), std::to_string(length), after.error());
    return result;
}

int mknod(const char* path, mode_t mode, dev_t device)
{
    static const auto real = next<int (*)(const char*, mode_t, dev_t)>("mknod");
    const int result = real(path, mode, device);
    const AfterCall after(result != 0);
    record("mknod", wholePath(AT_FDCWD, path), octal(mode), after.error());
    return result;
}

int mknodat(int at, const char* path, mode_t mode, dev_t device)
{
    static const auto real = next<int (*)(int, const char*, mode_t, dev_t)>("mknodat");
    const int result = real(at, path, mode, device);
    const AfterCall after(result != 0);
    record("mknodat", wholePath(at, path), octal(mode), after.error());
    return result;
}

int mkfifo(const char* path, mode_t mode)
{
    static const auto real = next<int (*)(const char*, mode_t)>("mkfifo");
    const int result = real(path, mode);
    const AfterCall after(result != 0);
    record("mkfifo", wholePath(AT_FDCWD, path), octal(mode), after.error());
    return result;
}

int mkfifoat(int at, const char* path, mode_t mode)
{
    static const auto real = next<int (*)(int, const char*, mode_t)>("mkfifoat");
    const int result = real(at, path, mode);
    const AfterCall after(result != 0);
    record("mkfifoat", wholePath(at, path), octal(mode), after.error());
    return result;
}
}
