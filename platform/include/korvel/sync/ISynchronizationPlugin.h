#pragma once
#include <map>

#include "korvel/IBaseInterface.h"

namespace korvel::sync {

// What event 68 asks to synchronise (its payload is the number as an int).
enum class SyncType : int {
    Chart = 0,
    SettingsSets = 1,
    Sensors = 2,
    All = 3,
};

// Per-object detail of a synchronisation run; the module does not read it.
enum class SyncObjects : int {};
enum class SyncProcessStatus : int {};

// Payload of event 59.
struct SyncProcessStatusStruct
{
    enum : int { InProgress = 1, Success = 2, Failure = 3 };

    int reserved = 0;
    int status = 0;  // 1 running, 2 finished successfully, 3 finished with errors, other idle
    std::map<SyncObjects, SyncProcessStatus> objects;
};

// Held by the module; synchronisation itself runs through events 68 and 59.
class ISynchronizationPlugin : public ISharedInterface
{
};

}  // namespace korvel::sync
