#pragma once

// Base of every scene layer; callers cast to the specific layer interface.
class ILayer
{
public:
    virtual ~ILayer() = default;
    virtual bool setVisible(bool visible) = 0;
    virtual bool isVisible() const = 0;
};
