#pragma once
#include <memory>
#include <string>

#include "korvel/IBaseInterface.h"

namespace korvel::interface_manager {

// Not an IBaseInterface: the host hands it to every module.
class IInterfaceManager
{
public:
    virtual ~IInterfaceManager() = default;
    // Empty reference for an identifier nobody registered.
    virtual std::weak_ptr<IBaseInterface> findInterface(const std::string& target, const std::string& requester) = 0;
};

}  // namespace korvel::interface_manager
