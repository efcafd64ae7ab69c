// Backups pack and unpack whole data trees: a tree of about 200 MB in 1,000 files (half
// incompressible, half text-like), packed with gzip by the archiver and by `tar -czf`, then
// unpacked both ways. Counters: MB/s of the tree, the compression ratio, and the archiver's
// peak resident set before and after (streaming keeps it flat).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <random>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "system/archive/Archiver.h"

namespace {

using korvel::ecs::Archiver;

constexpr int kFiles = 1000;
constexpr int kFileBytes = 200 * 1024;
// 1000 files of 204,800 bytes are 195.3 MB of 1024 × 1024 bytes. The cast to double comes first,
// so the product is not computed in int.
constexpr double kTreeMb = double(kFiles) * kFileBytes / (1024.0 * 1024.0);

// The kernel reports the highest value since the process started, in KB on Linux, and it never
// falls. If earlier work peaked at 300 MB, a step that needs 200 MB shows no change.
double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// Archives and unpacked copies go beside root(), not under it, so packing the tree never picks up
// its own output.
struct Tree
{
    QTemporaryDir dir;
    QString root() const { return dir.path() + "/tree"; }
    QString path(const QString& name) const { return dir.path() + "/" + name; }

    Tree()
    {
        // The fixed seed gives the same bytes in every run, so ratios can be compared between
        // runs.
        std::mt19937 random(50);
        QByteArray block(kFileBytes, '\0');
        const QByteArray words = "route waypoint leg turn radius speed course chart cell update 0123456789 ";
        for (int i = 0; i < kFiles; ++i) {
            if (i % 2 == 0) {
                // Four bytes are written at each step, so kFileBytes has to stay a multiple of 4;
                // the last write then ends exactly at the end of the block.
                for (int b = 0; b < block.size(); b += 4) {
                    const quint32 value = random();
                    memcpy(block.data() + b, &value, 4);
                }
            } else {
                // Single characters are drawn, not whole words: gzip gains from the small alphabet
                // rather than from long repeats.
                for (int b = 0; b < block.size(); ++b)
                    block[b] = words[static_cast<int>(random() % words.size())];
            }
            // Fifty files share a directory: file 137 becomes d2/f137.bin, and the last, 999, lies
            // in d19.
            const QString file = root() + QString("/d%1/f%2.bin").arg(i / 50).arg(i);
            QDir().mkpath(QFileInfo(file).absolutePath());
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(block);
        }
    }
};

Tree& tree()
{
    // Built on the first call, which each benchmark makes before its loop, so writing the files is
    // not timed.
    static Tree shared;
    return shared;
}

bool runTool(const QStringList& arguments)
{
    // The wait has no time limit. It returns false if tar could not be started, and the exit code
    // counts only after a normal exit.
    QProcess tar;
    tar.start("tar", arguments);
    return tar.waitForFinished(-1) && tar.exitStatus() == QProcess::NormalExit && tar.exitCode() == 0;
}

void report(benchmark::State& state, const QString& archive)
{
    state.counters["MB/s"] =
        benchmark::Counter(kTreeMb * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // Tree bytes over archive bytes, so higher is better: 195.3 MB packed into 130.2 MB gives 1.5.
    state.counters["ratio"] = double(kFiles) * kFileBytes / double(QFileInfo(archive).size());
}

void BM_ArchiverPackGzip(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.path("archiver.tar.gz");
    // Read after tree(), so memory used to write the files is already in the first figure.
    const double rssBefore = peakRssMb();
    for (auto _ : state) {
        QFile::remove(archive);
        if (Archiver().archiveDirectory(t.root().toStdWString(), archive.toStdWString(), true, {}) != 0)
            state.SkipWithError("archiveDirectory failed");
    }
    report(state, archive);
    state.counters["peakRssBeforeMB"] = rssBefore;
    state.counters["peakRssAfterMB"] = peakRssMb();
}
BENCHMARK(BM_ArchiverPackGzip)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_TarPackGzip(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.path("tar.tar.gz");
    for (auto _ : state) {
        QFile::remove(archive);
        if (!runTool({"-czf", archive, "-C", t.root(), "."}))
            state.SkipWithError("tar -czf failed");
    }
    report(state, archive);
}
// The packing runs in a child process, whose work this process's own CPU time would miss; hence
// the rate over real time.
BENCHMARK(BM_TarPackGzip)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_ArchiverExtract(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.path("tar.tar.gz");
    // Reuses the archive left by BM_TarPackGzip, or makes one, untimed, when the filter left that
    // benchmark out. Both extraction benchmarks unpack this same archive, so their rates compare
    // directly.
    if (!QFileInfo::exists(archive) && !runTool({"-czf", archive, "-C", t.root(), "."}))
        state.SkipWithError("no archive");
    const double rssBefore = peakRssMb();
    for (auto _ : state) {
        QDir(t.path("out-archiver")).removeRecursively();
        if (Archiver().extractArchive(archive.toStdWString(), t.path("out-archiver").toStdWString(), {}) != 0)
            state.SkipWithError("extractArchive failed");
    }
    report(state, archive);
    state.counters["peakRssBeforeMB"] = rssBefore;
    state.counters["peakRssAfterMB"] = peakRssMb();
    QDir(t.path("out-archiver")).removeRecursively();
}
BENCHMARK(BM_ArchiverExtract)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_TarExtract(benchmark::State& state)
{
    Tree& t = tree();
    const QString archive = t.path("tar.tar.gz");
    if (!QFileInfo::exists(archive) && !runTool({"-czf", archive, "-C", t.root(), "."}))
        state.SkipWithError("no archive");
    for (auto _ : state) {
        QDir(t.path("out-tar")).removeRecursively();
        // tar does not create the directory named by -C, so it has to exist before the call.
        QDir().mkpath(t.path("out-tar"));
        if (!runTool({"-xzf", archive, "-C", t.path("out-tar")}))
            state.SkipWithError("tar -xzf failed");
    }
    report(state, archive);
    QDir(t.path("out-tar")).removeRecursively();
}
BENCHMARK(BM_TarExtract)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
