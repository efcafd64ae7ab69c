// Preloaded into the demo host by the restore tests: SIGKILLs the process at a chosen rename (or
// link of a new file into place), as a power cut would stop the console there.
// ECS_KILL_AT_RENAME="<n>:<before|after>:<text>[|<text>...][:<content>]": the n-th call whose
// old or new name holds one of the texts ("<text>$": ends with it) and, when given, whose file
// holds the content; "before" counts every attempt and kills before it, "after" counts the calls
// that succeeded and kills after the n-th.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Plan
{
    int at = 0;
    bool before = false;
    std::vector<std::string> texts;
    std::string content;
};

std::vector<std::string> split(const std::string& text, char by, size_t parts)
{
    std::vector<std::string> out;
    size_t from = 0;
    while (out.size() + 1 < parts) {
        const size_t at = text.find(by, from);
        if (at == std::string::npos)
            break;
        out.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    out.push_back(text.substr(from));
    return out;
}

const Plan& plan()
{
    static const Plan parsed = [] {
        Plan p;
        const char* spec = std::getenv("ECS_KILL_AT_RENAME");
        const std::vector<std::string> fields = split(spec ? spec : "", ':', 4);
        if (fields.size() < 3)
            return p;
        p.at = std::atoi(fields[0].c_str());
        p.before = fields[1] == "before";
        for (const std::string& text : split(fields[2], '|', 1000)) {
            if (!text.empty())
                p.texts.push_back(text);
        }
        if (fields.size() == 4)
            p.content = fields[3];
        return p;
    }();
    return parsed;
}

std::atomic<int> g_counted{0};

// A text ending in "$" matches only the end of a name.
bool names(const char* path)
{
    return path && std::any_of(plan().texts.begin(), plan().texts.end(), [path](const std::string& text) {
               if (text.back() != '$')
                   return std::strstr(path, text.c_str()) != nullptr;
               const size_t length = std::strlen(path);
               return length >= text.size() - 1 &&
                      text.compare(0, text.size() - 1, path + length - (text.size() - 1)) == 0;
           });
}

bool holds(const char* path)
{
    if (plan().content.empty())
        return true;
    std::ifstream file(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return data.find(plan().content) != std::string::npos;
}

template<class Call> int around(const char* from, const char* to, Call call)
{
    const bool matches = plan().at > 0 && (names(from) || names(to)) && holds(from);
    if (matches && plan().before && ++g_counted == plan().at)
        ::raise(SIGKILL);
    const int result = call();
    if (matches && !plan().before && result == 0 && ++g_counted == plan().at)
        ::raise(SIGKILL);
    return result;
}

template<class F> F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int rename(const char* from, const char* to) noexcept
{
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return around(from, to, [&] { return real(from, to); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return around(from, to, [&] { return real(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return around(from, to, [&] { return real(fromDir, from, toDir, to, flags); });
}

// How a file written without a name (O_TMPFILE) is put in place.
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept
{
    static const auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return around(from, to, [&] { return real(fromDir, from, toDir, to, flags); });
}
}
