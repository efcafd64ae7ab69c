/*
 * Abstract control of the radar overlay: takes the scenes as a list and each setting as a numbered
 * QVariant parameter.
 */
#pragma once
#include <vector>

#include <QVariant>

class ISDKScene;

class IRadarOverlayManager
{
public:
    // Parameter numbers of setParameter.
    static constexpr int kOverlayColour = 1028;  // 0 green, 1 yellow, 2 red
    // Goes in radarIndex, not in parameter.
    static constexpr int kAllRadars = -1;

    virtual ~IRadarOverlayManager() = default;
    // main
    virtual void setScenes(const std::vector<ISDKScene*>& scenes) = 0;
    virtual void setParameter(int radarIndex, int parameter, const QVariant& value) = 0;
};
