#pragma once
#include <memory>

#include <QGeoCoordinate>
#include <QString>
#include <QVariant>

// An AIS, ARPA or radio-station target.
class ITarget
{
public:
    enum Type : int { Ais = 0, Arpa = 1, RadioStation = 2 };

    virtual ~ITarget() = default;
    virtual bool isEqual(std::shared_ptr<ITarget> other) const = 0;
    virtual int getType() const = 0;
    // AIS ids: bit 61 synthetic target, bit 62 application-specific message.
    virtual bool getId(unsigned long& id) const = 0;
    virtual bool getPosition(QGeoCoordinate& position) const = 0;
    virtual bool getAttributeValue(int code, QVariant& value) const = 0;
    virtual void resetPastTrack() = 0;
    virtual QString getSourceName() const = 0;
};
