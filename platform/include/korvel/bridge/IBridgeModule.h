/*
 * Describes the stations of a bridge network, the payload that reports a change among them, and
 * the service that fills a map with those online.
 */
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "korvel/IBaseInterface.h"

enum class BridgeEventType : int32_t {
    WaitForMaster = 0,
    Heartbeat = 1,
    NodeOffline = 2,
    RoleAssigned = 3,
    MasterLost = 4,
    MasterRequest = 5,
    MasterReply = 6,
    RequestTimeout = 7,
    Ignored = 8,
    NodeInfoUpdate = 9,
    TakeMaster = 10,
    GiveMaster = 11,
};

// One station of the bridge network.
struct NodeInfo
{
    // A steady clock has no calendar meaning, and its values can't be compared between machines.
    int64_t time = 0;  // steady clock, ns; 0 in requests
    std::string sfi;
    std::string id;
    std::wstring name;
    std::wstring location;
    std::vector<std::string> ips;
    bool master = false;
    int64_t syncFlags = 0;  // bits 0 and 1
    std::string extra;
};

// Payload of event 61.
struct BridgeEvent
{
    // A plain integer, so comparing it with the scoped BridgeEventType needs a cast.
    int32_t type = 0;  // BridgeEventType
    NodeInfo node;
    bool result = false;
    std::vector<NodeInfo> nodes;
};

class IBridgeModule : public ISharedInterface
{
public:
    virtual bool onlineNodes(std::map<std::string, NodeInfo>& nodes) = 0;
};
