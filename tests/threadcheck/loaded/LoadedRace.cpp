// A read the canary makes in a library it loads with dlopen once a first report is out, as the
// demo host loads the module: the checker names this frame only if the library was mapped before.
extern "C" __attribute__((visibility("default"), noinline)) int readInLoadedLibrary(const int* value)
{
    return *value;
}
