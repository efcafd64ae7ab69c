#pragma once
// The system's archive helper over libarchive. Create one per operation; it runs on the
// caller's thread and remembers the last failure.
#include <functional>
#include <string>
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

    // Asked before each entry of a listing; true stops it (a cancelled scan holds inside a
    // large archive no longer than one entry).
    using Stop = std::function<bool()>;

    // Appends the path of every regular file in the archive (any format and filter libarchive
    // reads) to `names`, in the archive's order and form. 0, or a negative libarchive code
    // (kCannotCreate when no reader can be made); a listing cut by `stop` or the entry limit
    // keeps what it found and answers ARCHIVE_WARN. Never changes the last result.
    int listArchive(const std::wstring& archivePath, std::vector<std::wstring>& names, const Stop& stop = {});

    Result lastResult() const { return m_lastResult; }
    // Replaces the last result; returns `code`.
    int setLastResult(int code, int errorNumber, const std::string& text);

private:
    // Reads the archive entry by entry, giving each to `step` with the running result; stops
    // when that result turns negative (the entry's data is skipped first).
    using EntryStep = std::function<void(archive* reader, archive_entry* entry, int& result)>;
    int readEntries(const std::wstring& archivePath, const EntryStep& step, const Stop& stop = {});

    Result m_lastResult;
};

}  // namespace korvel::ecs
