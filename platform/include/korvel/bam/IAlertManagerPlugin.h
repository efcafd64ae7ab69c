#pragma once
#include <memory>
#include <string>

#include "korvel/IBaseInterface.h"
#include "korvel/bam/IAlertsManager.h"

namespace korvel::bam {

class IAlertManagerPlugin : public ISharedInterface
{
public:
    virtual std::weak_ptr<IAlertsManager> getAlertsManager() = 0;
    // The module calls it once, with "EI", before getAlertsManager.
    virtual void setSource(const std::string& source) = 0;
};

}  // namespace korvel::bam
