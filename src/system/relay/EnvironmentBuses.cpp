#include "system/relay/EnvironmentBuses.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "core/utils/RegularFile.h"

namespace korvel::ecs {

namespace {

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The session bus libdbus would find: the variable, else the user's bus socket in the runtime
// directory. Empty: none (libdbus would autolaunch one).
std::string sessionBusAddress()
{
    const std::optional<std::string> named = environmentValue("DBUS_SESSION_BUS_ADDRESS");
    if (named && !named->empty())
        return *named;
    const std::optional<std::string> runtime = environmentValue("XDG_RUNTIME_DIR");
    if (!runtime || runtime->empty())
        return {};
    const std::string path = *runtime + "/bus";
    struct stat found
    {
    };
    if (::stat(path.c_str(), &found) != 0 || !S_ISSOCK(found.st_mode) || found.st_uid != ::geteuid())
        return {};
    return "unix:path=" + path;
}

// The largest address file or machine id read: each is a few lines.
constexpr size_t kEnvironmentFileBytes = 64 * 1024;

// A small regular file whole, read without waiting (a FIFO or a device at the name is refused);
// nothing when it cannot be read or is larger than the bound.
std::optional<std::string> smallFile(const std::string& path)
{
    return regularfile::readSmall(path, kEnvironmentFileBytes);
}

std::string trimmed(std::string_view text)
{
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The machine's id as libdbus reads it (Qt names the input method's address file by it).
std::string machineId()
{
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        const std::optional<std::string> content = smallFile(path);
        const std::string id = content ? trimmed(content->substr(0, content->find('\n'))) : std::string();
        if (!id.empty())
            return id;
    }
    return {};
}

// A path cleaned as Qt cleans the home directory (QDir::cleanPath): no empty or "." segment, a
// ".." taken back against the segment before it, no trailing separator.
std::string cleanedPath(const std::string& path)
{
    const bool absolute = !path.empty() && path.front() == '/';
    std::vector<std::string> segments;
    size_t from = 0;
    while (from <= path.size()) {
        const size_t end = std::min(path.find('/', from), path.size());
        const std::string segment = path.substr(from, end - from);
        from = end + 1;
        if (segment.empty() || segment == ".")
            continue;
        if (segment == ".." && !segments.empty() && segments.back() != "..")
            segments.pop_back();
        else
            segments.push_back(segment);
    }
    std::string cleaned = absolute ? "/" : "";
    for (size_t i = 0; i < segments.size(); ++i)
        cleaned += (i == 0 ? "" : "/") + segments[i];
    return cleaned.empty() ? std::string(".") : cleaned;
}

// Qt's configuration location (QStandardPaths::ConfigLocation): XDG_CONFIG_HOME as it stands, else
// the home directory's ".config", the home being "/" without a HOME (Qt does not ask the password
// database, and the file must be the one Qt reads).
std::string qtConfigLocation()
{
    const std::string named = environmentValue("XDG_CONFIG_HOME").value_or(std::string());
    if (!named.empty())
        return named;
    const std::string home = environmentValue("HOME").value_or(std::string());
    return cleanedPath(home.empty() ? std::string("/") : home) + "/.config";
}

// The bus an address file names whose daemon runs; empty when there is none.
std::string inputMethodBusAddress(const std::string& file)
{
    const std::optional<std::string> content = smallFile(file);
    if (!content)
        return {};
    std::string address;
    long long pid = -1;
    size_t from = 0;
    while (from < content->size()) {
        const size_t end = std::min(content->find('\n', from), content->size());
        const std::string line = trimmed(std::string_view(*content).substr(from, end - from));
        from = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        constexpr std::string_view kAddress = "IBUS_ADDRESS=";
        constexpr std::string_view kPid = "IBUS_DAEMON_PID=";
        if (line.rfind(kAddress, 0) == 0)
            address = line.substr(kAddress.size());
        if (line.rfind(kPid, 0) == 0) {
            const std::string digits = line.substr(kPid.size());
            const bool number = !digits.empty() && digits.size() < 10 &&
                                std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            pid = number ? std::stoll(digits) : -1;
        }
    }
    if (address.empty() || pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return {};
    return address;
}

}  // namespace

std::string EnvironmentBuses::inputMethodBusFile()
{
    if (const std::optional<std::string> named = environmentValue(kInputMethodBusFileVariable))
        return *named;
    std::string host = "unix";
    std::string display;
    if (const std::optional<std::string> wayland = environmentValue("WAYLAND_DISPLAY")) {
        display = *wayland;
    } else {
        const std::string x = environmentValue("DISPLAY").value_or(std::string());
        const size_t colon = x.find(':');
        if (colon != std::string::npos && colon > 0)
            host = x.substr(0, colon);
        const size_t from = colon == std::string::npos ? 0 : colon + 1;
        const size_t dot = x.find('.', from);
        display = dot != std::string::npos && dot > 0 ? x.substr(from, dot - from) : x.substr(from);
    }
    return qtConfigLocation() + "/ibus/bus/" + machineId() + "-" + host + "-" + display;
}

BusRelayLimits EnvironmentBuses::windowLimits()
{
    BusRelayLimits limits;
    limits.answerMs = 2000;
    limits.callMs = 1000;
    limits.holdMs = 1000;
    return limits;
}

EnvironmentBuses::EnvironmentBuses(SetVariable setVariable, BusRelayLimits limits, StoreFile storeFile,
                                   std::string threadName)
    : m_setVariable(std::move(setVariable)), m_storeFile(std::move(storeFile)), m_relay(std::move(threadName), limits)
{
}

EnvironmentBuses::~EnvironmentBuses()
{
    uninstall();
}

bool EnvironmentBuses::install()
{
    const std::string self = std::to_string(::getpid());
    if (environmentValue(kMarkVariable) == self)
        return false;
    struct Bus
    {
        const char* variable;
        std::string address;
        // Relayed even when the process names none, so that Qt meets no other.
        bool always;
    };
    const Bus buses[] = {
        {"DBUS_SESSION_BUS_ADDRESS", sessionBusAddress(), true},
        {"DBUS_STARTER_ADDRESS", environmentValue("DBUS_STARTER_ADDRESS").value_or(std::string()), false},
    };
    for (const Bus& bus : buses) {
        if (bus.address.empty() && !bus.always)
            continue;
        const BusRelay::Served served = m_relay.serve(bus.address);
        // No endpoint (no socket to be had): an address that fails at once, never the bus itself.
        const std::string endpoint = served.address.empty() ? std::string("unix:path=/nonexistent") : served.address;
        m_saved.emplace_back(bus.variable, environmentValue(bus.variable));
        set(bus.variable, endpoint);
        m_installed.push_back({bus.variable, endpoint, bus.address});
    }
    relayInputMethodBus();
    m_saved.emplace_back(kMarkVariable, environmentValue(kMarkVariable));
    set(kMarkVariable, self);
    return true;
}

void EnvironmentBuses::relayInputMethodBus()
{
    if (!m_storeFile || lowered(environmentValue(kInputMethodVariable).value_or(std::string())) != "ibus")
        return;
    std::string bus = inputMethodBusAddress(inputMethodBusFile());
    std::string file;
    if (!bus.empty()) {
        const BusRelay::Served served = m_relay.serve(bus);
        // Qt connects only while the process the file names runs: the endpoint's, this one.
        if (!served.address.empty())
            file = m_storeFile("# The input method's bus, through a relay of process " + std::to_string(::getpid()) +
                               "\nIBUS_ADDRESS=" + served.address + "\nIBUS_DAEMON_PID=" + std::to_string(::getpid()) +
                               "\n");
        if (file.empty()) {
            m_relay.close(served.id);
            bus.clear();
        }
    }
    // No bus to relay, or no file: no file named, and Qt connects to no input method, nor later
    // to a daemon that starts meanwhile.
    m_saved.emplace_back(kInputMethodBusFileVariable, environmentValue(kInputMethodBusFileVariable));
    set(kInputMethodBusFileVariable, file);
    m_installed.push_back({kInputMethodBusFileVariable, file, bus});
}

void EnvironmentBuses::uninstall()
{
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        set(it->first.c_str(), it->second);
    m_saved.clear();
    m_installed.clear();
    m_byAddress.clear();
    m_relay.stop();
}

std::string EnvironmentBuses::relayed(const std::string& address)
{
    for (const auto& [bus, endpoint] : m_byAddress) {
        if (bus == address)
            return endpoint;
    }
    const BusRelay::Served served = m_relay.serve(address);
    if (!served.address.empty())
        m_byAddress.emplace_back(address, served.address);
    return served.address;
}

void EnvironmentBuses::set(const char* name, const std::optional<std::string>& value)
{
    if (m_setVariable) {
        m_setVariable(name, value);
        return;
    }
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

}  // namespace korvel::ecs
