#pragma once

// Base of every scene layer; callers dynamic_cast to the specific layer interface (layers
// derive from it virtually).
class ILayer
{
public:
    virtual ~ILayer() = default;
    virtual bool setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
};
