#include "FakeServices.h"
#include "navtex/NavtexDecoder.h"

#include <algorithm>

namespace sim {

// ---- markers ----

bool FakeMarkersDatabase::getAllMarkers(std::vector<Marker>& markers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A refusal leaves the caller's vector as it was; only a successful call replaces its
    // contents.
    if (m_refuse)
        return false;
    markers = m_markers;
    return true;
}

bool FakeMarkersDatabase::insertMarker(const Marker& marker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keeps indexes unique: with markers 1 and 2 stored, inserting another 2 changes nothing and
    // answers false.
    const bool taken =
        std::any_of(m_markers.begin(), m_markers.end(), [&](const Marker& m) { return m.index == marker.index; });
    if (m_refuse || taken)
        return false;
    m_markers.push_back(marker);
    return true;
}

bool FakeMarkersDatabase::removeMarker(int index)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_markers.begin(), m_markers.end(), [&](const Marker& m) { return m.index == index; });
    if (m_refuse || it == m_markers.end())
        return false;
    // The iterator is valid only while the lock is held, so search and erase share one locked
    // section. The remaining markers keep their order.
    m_markers.erase(it);
    return true;
}

bool FakeMarkersDatabase::updateMarker(const Marker& marker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The stored marker is overwritten in place and keeps its position in the list; an unknown
    // index is refused, not inserted.
    const auto it =
        std::find_if(m_markers.begin(), m_markers.end(), [&](const Marker& m) { return m.index == marker.index; });
    if (m_refuse || it == m_markers.end())
        return false;
    *it = marker;
    return true;
}

void FakeMarkersDatabase::setRefuseAll(bool refuse)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refuse = refuse;
}

// Ignores m_refuse, so the real contents can be inspected while the service calls are being
// refused.
std::vector<Marker> FakeMarkersDatabase::markers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_markers;
}

InterfaceInfo FakeMarkers::interfaceInfo() const
{
    return {"1", korvel::ids::kMarkers, "IMarkers", "v0.0.1", "Markers shared interface", {}};
}

// ---- routes ----

InterfaceInfo FakeRoutes::interfaceInfo() const
{
    return {"1", korvel::ids::kRoutes, "IRoutes", "v0.0.1", "Routes shared interface", {}};
}

// ---- NAVTEX ----

bool FakeNavtex::deleteMessage(int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Removes only the first match. addMessage does not check for duplicate numbers, so a second
    // message with the same number would remain.
    const auto it =
        std::find_if(m_messages.begin(), m_messages.end(), [&](const auto& m) { return m.header.number == number; });
    if (it == m_messages.end())
        return false;
    m_messages.erase(it);
    return true;
}

bool FakeNavtex::setMessageRead(int number)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& message : m_messages) {
        if (message.header.number == number) {
            message.header.unread = false;
            return true;
        }
    }
    return false;
}

bool FakeNavtex::getMessageHeaders(std::vector<korvel::NavtexMessageHeader>& headers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unlike parseCoordinates, this replaces the caller's list; an empty store gives an empty list
    // and still answers true.
    headers.clear();
    for (const auto& message : m_messages)
        headers.push_back(message.header);
    return true;
}

bool FakeNavtex::getMessage(int number, korvel::NavtexMessage& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& stored : m_messages) {
        if (stored.header.number == number) {
            message = stored;
            return true;
        }
    }
    return false;
}

FakeNavtex::FakeNavtex()
{
    // 24 station letters, A to X, and 12 subject letters, A to L, go into the starting filter of
    // each of the four frequencies.
    const std::string stations = "ABCDEFGHIJKLMNOPQRSTUVWX";
    const std::string subjects = "ABCDEFGHIJKL";
    for (const int frequency :
         {korvel::NotOverTheAir, korvel::Frequency490, korvel::Frequency518, korvel::Frequency4209_5})
        m_filters[frequency] = {{stations.begin(), stations.end()}, {subjects.begin(), subjects.end()}};
}

void FakeNavtex::setFilter(int frequency, const korvel::NavtexFilter& filter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Also creates the entry for a frequency the constructor did not set up, after which getFilter
    // succeeds for it.
    m_filters[frequency] = filter;
}

bool FakeNavtex::getFilter(int frequency, korvel::NavtexFilter& filter)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_filters.find(frequency);
    if (it == m_filters.end())
        return false;
    filter = it->second;
    return true;
}

bool FakeNavtex::parseCoordinates(const std::string& textUtf8, std::vector<QGeoCoordinate>& coordinates)
{
    // The latch is copied under the lock and waited on without it; otherwise releaseParsing could
    // not take the mutex and the wait would not end. The shared pointer also keeps the gate alive
    // after releaseParsing has taken it out of m_latch.
    std::shared_ptr<Gate> latch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Recorded before the wait, so parsedTexts already shows a text whose parsing is still
        // held or will fail.
        m_parsedTexts.push_back(textUtf8);
        latch = m_latch;
    }
    if (latch)
        latch->pass();
    {
        // Read only after the latch, so setParseFailing called while a parse is held still decides
        // how that parse ends.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_parseFailing)
            return false;
    }
    const auto found = navtex::findPositions(textUtf8);
    // Positions are appended to what the caller already has; a failed parse leaves the vector
    // unchanged.
    coordinates.insert(coordinates.end(), found.begin(), found.end());
    return true;
}

void FakeNavtex::addMessage(const korvel::NavtexMessage& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
}

void FakeNavtex::addReceived(std::vector<korvel::NavtexMessage> messages)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Any number the incoming messages carry is overwritten. With 3 and 7 stored, two new messages
    // become 8 and 9; with an empty store they become 1 and 2. If 7 is deleted first, the next one
    // is 4, so numbers can be reused.
    int number = 0;
    for (const auto& stored : m_messages)
        number = std::max(number, stored.header.number);
    for (auto& message : messages) {
        message.header.number = ++number;
        m_messages.push_back(std::move(message));
    }
}

std::vector<korvel::NavtexMessage> FakeNavtex::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

void FakeNavtex::holdParsing()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Affects only calls that copy the latch from now on; one that has already passed that step
    // goes on unheld.
    m_latch = std::make_shared<Gate>();
}

bool FakeNavtex::waitParsingHeld(std::chrono::milliseconds timeout)
{
    std::shared_ptr<Gate> latch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        latch = m_latch;
    }
    // With no latch set this answers false at once instead of using up the timeout.
    return latch && latch->waitHeld(timeout);
}

void FakeNavtex::releaseParsing()
{
    std::shared_ptr<Gate> latch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Moving the latch out lets later parses through without waiting, while open() frees those
        // already at the gate. A second release finds no latch and does nothing.
        latch = std::move(m_latch);
    }
    if (latch)
        latch->open();
}

void FakeNavtex::setParseFailing(bool failing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_parseFailing = failing;
}

std::vector<std::string> FakeNavtex::parsedTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_parsedTexts;
}

InterfaceInfo FakeNavtexPlugin::interfaceInfo() const
{
    return {"1", korvel::ids::kNavtex, "INavtexPlugin", "v0.0.1", "NAVTEX shared interface", {}};
}

// ---- synchronisation, bridge ----

InterfaceInfo FakeSynchronizationPlugin::interfaceInfo() const
{
    return {"1",      korvel::ids::kSynchronization,      "ISynchronizationPlugin",
            "v0.0.1", "Synchronization shared interface", {}};
}

InterfaceInfo FakeBridgeModule::interfaceInfo() const
{
    return {"1", korvel::ids::kBridge, "IBridgeModule", "v0.0.1", "Bridge shared interface", {}};
}

bool FakeBridgeModule::onlineNodes(std::map<std::string, NodeInfo>& nodes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // No map set means failure and leaves `nodes` unchanged, whereas an empty map that was set is
    // a success with no nodes online.
    if (!m_nodes)
        return false;
    nodes = *m_nodes;
    return true;
}

void FakeBridgeModule::setOnlineNodes(std::optional<std::map<std::string, NodeInfo>> nodes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nodes = std::move(nodes);
}

}  // namespace sim
