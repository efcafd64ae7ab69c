// The typed attribute readers of chart cells and objects. The engine's getter may throw; a
// reader never does.
#include <QString>
#include <QVariant>

#include "sdk/IChartCell.h"
#include "sdk/IChartObject.h"

template<> bool IChartCell::getAttributeValueT<double>(int code, double& value) const
{
    try {
        QVariant raw;
        if (!getAttributeValue(code, raw))
            return false;
        // A value that does not convert reads as 0.
        value = raw.toDouble();
        return true;
    } catch (...) {
        return false;
    }
}

template<> bool IChartObject::getAttributeValueT<QString>(int code, QString& value) const
{
    try {
        QVariant raw;
        if (!getAttributeValue(code, raw))
            return false;
        // A value that does not convert reads as an empty text.
        value = raw.toString();
        return true;
    } catch (...) {
        return false;
    }
}
