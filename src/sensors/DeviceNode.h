#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "korvel/bridge/IBridgeModule.h"

namespace korvel::deviceNodes {

// One row of the bridge workstations list; the own station's row has an empty id.
struct Node
{
    std::string id;
    std::wstring name;
    std::wstring placement;
    std::string sfi;
    std::vector<std::string> ips;
    bool master = false;
    int64_t syncFlags = 0;
    std::string extra;

    bool operator==(const Node& other) const
    {
        return id == other.id && name == other.name && placement == other.placement && sfi == other.sfi &&
               ips == other.ips && master == other.master && syncFlags == other.syncFlags && extra == other.extra;
    }
};

// A station as the bridge module describes it, as a row (the message time is dropped).
inline Node toNode(const NodeInfo& info)
{
    return {info.id, info.name, info.location, info.sfi, info.ips, info.master, info.syncFlags, info.extra};
}

}  // namespace korvel::deviceNodes
