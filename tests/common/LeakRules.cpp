// Under the address checker: the leaks left to a library that a line of scripts/asan.supp cannot
// name without naming code of ours too. A leak: line matches any frame of a block's allocation
// stack, and the checker keeps whole stacks, so that a report of an error shows where its block
// came from: code of ours that a library calls (a request interceptor on the web engine's
// thread) has that library's frames below it. Linked into every checked program a test runs
// (the test programs and the demo host); each block of a library's own is told to the checker,
// as it is allocated, as one it must not report, and whatever it reaches with it.
#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <unwind.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The checker's interface, which its runtime exports without a header.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onAllocated)(const volatile void*, size_t),
                                              void (*onFreed)(const volatile void*));
size_t __asan_get_alloc_stack(void* address, void** trace, size_t size, int* threadId);
void __lsan_ignore_object(const void* block);
}

namespace {

// What the code at an address is, as far as the rules go.
enum class Code : unsigned char { Unknown, Other, WebEngine, DeclarativeData, TabButtonConstructor };

bool endsWith(const char* text, const char* end)
{
    const size_t textLength = std::strlen(text);
    const size_t endLength = std::strlen(end);
    return textLength >= endLength && std::strcmp(text + textLength - endLength, end) == 0;
}

bool startsWith(const char* text, const char* start)
{
    return std::strncmp(text, start, std::strlen(start)) == 0;
}

// Looked up by the dynamic symbol that holds the address (Qt's private functions are exported).
Code lookUp(uintptr_t address)
{
    Dl_info info{};
    void* entry = nullptr;
    if (!dladdr1(reinterpret_cast<void*>(address), &info, &entry, RTLD_DL_SYMENT) || !info.dli_fname)
        return Code::Other;
    const auto* symbol = static_cast<const ElfW(Sym)*>(entry);
    // The web engine (Chromium): its frames have no names here.
    if (endsWith(info.dli_fname, "/libQt5WebEngineCore.so.5"))
        return Code::WebEngine;
    const auto start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    if (!info.dli_sname || !symbol || address < start || address >= start + symbol->st_size)
        return Code::Other;
    if (std::strcmp(info.dli_sname, "_ZN8QQmlData14createQQmlDataEP14QObjectPrivate") == 0)
        return Code::DeclarativeData;
    if (startsWith(info.dli_sname, "_ZN15QQuickTabButtonC"))
        return Code::TabButtonConstructor;
    return Code::Other;
}

// A thread's own record of the addresses it looked up: a process has a few thousand places that
// allocate, and a lookup is slow.
struct Known
{
    uintptr_t address = 0;
    Code code = Code::Unknown;
};
constexpr size_t kKnown = 1024;
thread_local Known known[kKnown];
thread_local bool inHook = false;

Code codeAt(uintptr_t address)
{
    Known& entry = known[(address >> 4) % kKnown];
    if (entry.address != address || entry.code == Code::Unknown)
        entry = {address, lookUp(address)};
    return entry.code;
}

// Whether TabButton's constructor is on this thread's stack, the unwinder following Qt's frames
// (which keep no frame pointer) by their unwind tables.
struct Search
{
    int frames = 0;
    bool found = false;
};

_Unwind_Reason_Code lookAtFrame(_Unwind_Context* context, void* argument)
{
    auto* search = static_cast<Search*>(argument);
    const uintptr_t address = _Unwind_GetIP(context);
    if (address && codeAt(address - 1) == Code::TabButtonConstructor)
        search->found = true;
    return search->found || ++search->frames > 24 ? _URC_END_OF_STACK : _URC_NO_REASON;
}

bool inTabButtonConstructor()
{
    Search search;
    _Unwind_Backtrace(&lookAtFrame, &search);
    return search.found;
}

// The block is left to its library when the web engine's code allocated it (what its threads,
// its message pump's tasks and its first view's profile keep past the process's end), or when it
// is the declarative data that TabButton's constructor makes for itself with accessibility on
// (through its Accessible attached object), which Qt Quick's object creator then replaces, so
// that the first is lost. The code that allocated a block is the caller of the allocator, the
// second frame of its stack.
void onAllocated(const volatile void* block, size_t)
{
    if (inHook || !block)
        return;
    inHook = true;
    void* trace[2] = {};
    int thread = 0;
    if (__asan_get_alloc_stack(const_cast<void*>(block), trace, 2, &thread) == 2 && trace[1]) {
        const Code allocator = codeAt(reinterpret_cast<uintptr_t>(trace[1]) - 1);
        if (allocator == Code::WebEngine || (allocator == Code::DeclarativeData && inTabButtonConstructor()))
            __lsan_ignore_object(const_cast<void*>(block));
    }
    inHook = false;
}

void onFreed(const volatile void*) {}

bool installed = false;

}  // namespace

namespace testsupport {

void installLeakRules()
{
    if (!installed)
        installed = __sanitizer_install_malloc_and_free_hooks(&onAllocated, &onFreed) != 0;
}

}  // namespace testsupport

// In the demo host too, before anything of its own runs.
__attribute__((constructor)) static void installLeakRulesAtStart()
{
    testsupport::installLeakRules();
}

#else

namespace testsupport {

void installLeakRules() {}

}  // namespace testsupport

#endif
