#pragma once
// The system's archive helper over libarchive. Create one per operation; it runs on the
// caller's thread and remembers the last failure.
//
// Archives come from removable media and are not trusted: extraction keeps every entry inside
// the destination (no "..", no absolute names) and takes regular files and directories only (no
// symbolic or hard links, devices, FIFOs or sockets), stops at a budget of bytes and entries,
// and fails on any damaged or refused entry. Names are UTF-8 bytes whatever the process locale.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

struct archive;
struct archive_entry;

namespace korvel::ecs {

class Archiver
{
public:
    struct Result
    {
        int code = 0;  // a libarchive code, or kOwnFailure
        int errorNumber = 0;  // a system error number; 0 when libarchive reported the failure
        std::string text;
    };

    static constexpr int kBlockSize = 8192;
    static constexpr int kCannotCreate = -25;  // ARCHIVE_FAILED: no reader or writer
    static constexpr int kOwnFailure = -35;  // a failure libarchive does not report
    // A listing stops after this many entries: media are not trusted to hold sane archives.
    static constexpr int kMaxListedEntries = 100000;
    // `readArchiveFile` holds the entry in memory: larger entries are refused.
    static constexpr std::uint64_t kDefaultReadLimit = 64ull * 1024 * 1024;
    static constexpr std::uint64_t kDefaultEntryBudget = 1000000;
    static constexpr char kLimitText[] = "archive exceeds the extraction limit";
    static constexpr char kStoppedText[] = "archive reading stopped";

    // Asked before each entry and each block of data read; true stops the reading (a cancelled
    // scan holds inside a large compressed entry no longer than one block).
    using Stop = std::function<bool()>;
    // (current, total, done, size, path); `done` is the last block's length while data flows.
    using Progress =
        std::function<void(unsigned long, unsigned long, unsigned long, unsigned long, const std::string&)>;

    // Appends the path of every regular file in the archive (any format and filter libarchive
    // reads) to `names`, in the archive's order and form. 0, or a negative libarchive code
    // (kCannotCreate when no reader can be made, a damaged header mid-archive); a listing cut by
    // `stop` or the entry limit keeps what it found and answers ARCHIVE_WARN. Never changes the
    // last result.
    int listArchive(const std::wstring& archivePath, std::vector<std::wstring>& names, const Stop& stop = {});

    // The regular entry `name` (the last of that name) followed by one zero byte.
    int readArchiveFile(const std::wstring& archivePath, const std::wstring& name, std::vector<char>& data);

    // Unpacks the archive below `destination`. 0, or negative with the failure recorded (a stop
    // is a failure: kStoppedText); what was written before a failure stays.
    int extractArchive(const std::wstring& archivePath, const std::wstring& destination, Progress progress,
                       const Stop& stop = {});

    // Packs the directory's contents, names relative to it, into a GNU tar archive (gzip when
    // asked). Links are stored as links; FIFOs, sockets and devices are passed over. A failed
    // run leaves the partial archive for the caller to remove.
    int archiveDirectory(const std::wstring& directory, const std::wstring& archivePath, bool gzip, Progress progress);

    Result lastResult() const { return m_lastResult; }
    // Replaces the last result; returns `code`.
    int setLastResult(int code, int errorNumber, const std::string& text);

    void setReadLimit(std::uint64_t bytes) { m_readLimit = bytes; }
    // What one extraction may write: bytes of data and entries. Without a byte budget the
    // destination's free space less 5 % is the budget.
    void setExtractionBudget(std::uint64_t bytes, std::uint64_t entries = kDefaultEntryBudget)
    {
        m_budgetBytes = bytes;
        m_budgetEntries = entries;
    }

private:
    // Reads the archive entry by entry, giving each to `step` with the running result; stops
    // when that result turns negative (the entry's data is skipped first). What the step leaves
    // of an entry's data is passed over with `skipData`. A damaged header or data ends the
    // reading with its code (recorded when `record`).
    using EntryStep = std::function<void(archive* reader, archive_entry* entry, int& result)>;
    int readEntries(const std::wstring& archivePath, const EntryStep& step, const Stop& stop = {}, bool record = false);
    // Passes over the rest of the current entry's data: ARCHIVE_OK, ARCHIVE_WARN when stopped, or
    // a negative code. Data that must be decompressed is read block by block, asking `stop`.
    static int skipData(archive* reader, const Stop& stop);
    // Why one entry may not be written, or empty when it may.
    std::string refusal(archive_entry* entry, const std::string& name) const;
    int recordOwn(int errorNumber, const std::string& text) { return setLastResult(kOwnFailure, errorNumber, text); }

    Result m_lastResult;
    std::uint64_t m_readLimit = kDefaultReadLimit;
    std::uint64_t m_budgetBytes = 0;  // 0: the free space rule
    std::uint64_t m_budgetEntries = kDefaultEntryBudget;
};

namespace Impl {

// UTF-8 bytes of a wide string and back; false for text that does not convert.
std::string toUtf8(const std::wstring& text);
bool fromUtf8(const std::string& bytes, std::wstring& text);

}  // namespace Impl

}  // namespace korvel::ecs
