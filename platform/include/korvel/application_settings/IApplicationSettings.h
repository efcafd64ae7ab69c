#pragma once
#include <memory>
#include <string>

#include "korvel/IBaseInterface.h"
#include "korvel/logger/ILoggerSettings.h"

namespace korvel::application_settings {

// The paths the host assigns to the module; always copied as a whole.
struct ApplicationPaths
{
    std::string path1;
    std::string path2;
    std::string path3;
    std::string passwordsDir;  // users' password files
    std::string configRoot;  // holds "application-ecs/…", "routes_plugin/", "sensor_manager/"
    std::string sharedDataDir;  // "presets/", "configs/default.config"
    std::string dataDir;  // odometer, radar records, users, backups
    std::string path8;
};

class IApplicationSettings : public ISharedInterface
{
public:
    virtual const ApplicationPaths& getApplicationPaths() = 0;
    virtual std::weak_ptr<korvel::logger::ILoggerSettings> getLoggerSettings() = 0;
};

}  // namespace korvel::application_settings
