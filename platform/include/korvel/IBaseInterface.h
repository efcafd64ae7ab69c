/*
 * Sets the contract between the host and the objects it registers. An object describes itself
 * through an InterfaceInfo and is told of the interface manager, of a registration by name and of
 * the end of registration. ISharedInterface answers those three notices with empty bodies, so a
 * shared service supplies just its identity and its own calls, while a class derived straight from
 * IBaseInterface must handle them itself. The identifiers at the end name the services to look up
 * through the manager.
 */
#pragma once
// Host interface bases: every host service and the module's plug-in object derive from
// IBaseInterface; shared services from ISharedInterface.
#include <memory>
#include <string>
#include <vector>

namespace korvel::interface_manager {
// A forward declaration is enough for the shared_ptr parameter, and it avoids a cycle, since
// IInterfaceManager.h includes this header.
class IInterfaceManager;
}

// Brace-initialised by position in IApplicationVaruvoVardek, so reordering the fields would
// silently mix up its strings.
struct InterfaceInfo
{
    std::string kind;  // "0" application module, "1" shared service
    std::string id;  // 36 characters
    std::string name;
    std::string version;  // "vX.Y.Z"
    std::string description;
    std::vector<std::string> list;
};

class IBaseInterface
{
public:
    virtual ~IBaseInterface() = default;
    virtual InterfaceInfo interfaceInfo() const = 0;
    virtual void
    acceptInterfaceManager(const std::shared_ptr<korvel::interface_manager::IInterfaceManager>& manager) = 0;
    virtual void interfaceIsRegistered(const std::string& name) = 0;
    virtual void allInterfacesIsRegistered() = 0;
};

class ISharedInterface : public IBaseInterface
{
public:
    void acceptInterfaceManager(const std::shared_ptr<korvel::interface_manager::IInterfaceManager>&) override {}
    void interfaceIsRegistered(const std::string&) override {}
    void allInterfacesIsRegistered() override {}
};

// Identifiers of the host services, compared exactly.
namespace korvel::ids {
inline constexpr const char* kModule = "118f4adc-1285-11ef-abb7-63aa36e6365a";
inline constexpr const char* kLogger = "0df9b510-10ad-11ec-b130-b7c7517dbf27";
inline constexpr const char* kEventDispatcher = "29d4cb72-10b1-11ec-8096-0f412cea498d";
inline constexpr const char* kSdkWrapper = "d5faa1b9-d1ab-47dc-befd-3ff47d5e6757";
inline constexpr const char* kApplicationSettings = "e7c98c2c-210e-11ec-9dbe-2fa4f3e3a666";
inline constexpr const char* kAlertManager = "579b454a-35a5-11ec-81ac-cf058ce6ce2d";
// Differs from kRoutes in the last character alone, and neither 'm' nor 'q' is a hexadecimal
// digit, so handle these as text and not as parsed UUIDs.
inline constexpr const char* kMarkers = "a3adfade-1adb-11ec-9631-af5a9cdf684m";
inline constexpr const char* kRoutes = "a3adfade-1adb-11ec-9631-af5a9cdf684q";
inline constexpr const char* kSensorManager = "aff4b074-7e92-11ec-a58d-0b53fe966ce3";
inline constexpr const char* kSynchronization = "6d263392-d78a-11ed-8bd4-bb7ad0bd52b1";
inline constexpr const char* kLogbook = "5c2a24f6-21db-11ec-870e-03438cd8312c";
inline constexpr const char* kNavtex = "0748f206-ac6f-4793-96fa-a94877a1d9e8";
inline constexpr const char* kBridge = "5ade791c-fa2b-42a2-a0bf-9f22c7a920f1";
}  // namespace korvel::ids
