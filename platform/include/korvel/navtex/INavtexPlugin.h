/*
 * Gives access to a store of NAVTEX messages. The plug-in hands out only a weak pointer, so a
 * caller locks it for each use and copes with null. Headers are listed without their text; a
 * header's number then fetches, marks or deletes the message.
 */
#pragma once
#include <QGeoCoordinate>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "korvel/IBaseInterface.h"

namespace korvel {

// Ordinals, not kilohertz: 518 kHz is 2. Being unscoped, they convert silently to the int that
// setFilter and getFilter take.
enum NavtexMessageFrequency : int {
    NotOverTheAir = 0,
    Frequency490 = 1,
    Frequency518 = 2,
    Frequency4209_5 = 3,
};

struct NavtexMessageHeader
{
    int number = 0;
    std::string code;  // transmitter identity, subject indicator, two-digit serial
    NavtexMessageFrequency frequency = NotOverTheAir;
    int64_t time = 0;  // s since the epoch
    bool valid = false;
    bool unread = false;
};

struct NavtexMessage
{
    NavtexMessageHeader header;
    std::string text;  // UTF-8
};

struct NavtexFilter
{
    // Single letters, like those opening a header's code: GA07 has transmitter G and subject A.
    std::vector<char> transmitters;
    std::vector<char> subjects;
};

// The NAVTEX message store.
class INavtex
{
public:
    virtual ~INavtex() = default;
    virtual bool deleteMessage(int number) = 0;
    virtual bool setMessageRead(int number) = 0;
    virtual bool getMessageHeaders(std::vector<NavtexMessageHeader>& headers) = 0;
    virtual bool getMessage(int number, NavtexMessage& message) = 0;
    virtual void setFilter(int frequency, const NavtexFilter& filter) = 0;
    virtual bool getFilter(int frequency, NavtexFilter& filter) = 0;
    virtual bool parseCoordinates(const std::string& textUtf8, std::vector<QGeoCoordinate>& coordinates) = 0;
};

}  // namespace korvel

class INavtexPlugin : public ISharedInterface
{
public:
    virtual std::weak_ptr<korvel::INavtex> getNavtex() = 0;
};
