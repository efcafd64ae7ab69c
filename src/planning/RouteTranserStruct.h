#pragma once
// One route exchanged with another station of the bridge network: sent or received, with the
// route it names and the state of the exchange.
#include <cstdint>
#include <limits>
#include <string>

namespace korvel::ecs::gui {

struct RouteTranserStruct
{
    int32_t TransferStatus = -1;
    std::wstring RouteName;
    int32_t RouteVersion = 1;
    int64_t RouteChangedTime = 0;  // s since the epoch, UTC
    std::string SenderSfi;  // received records
    std::string PathToFile;  // UTF-8
    std::string BlockId;  // received records: "N" and the block number in lower-case hex
    std::string ReceiverSfi;  // sent records
    int64_t TimeSent = 0;
    int64_t TimeReceived = 0;
    bool IsMonitored = false;
    bool IsZipped = false;
    bool IsProcessed = false;
    // The sensor manager's id of a pending file write; all bits set while none is pending.
    uint64_t MessageId = std::numeric_limits<uint64_t>::max();
    // A received route the officer received while the route store refused it (status 6): how
    // it is stored once the store takes it. Save mode 0, 1 (in place of the stored route
    // StoreReplaces) or 2 (under StoreName).
    int32_t StoreMode = 0;
    std::string StoreReplaces;
    std::wstring StoreName;
};

}  // namespace korvel::ecs::gui
