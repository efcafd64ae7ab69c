#pragma once
#include "EcsVersion.h"
#include "korvel/IBaseInterface.h"

// The host's interface type of this application module. Its identity record is built once,
// on first use, and every instance reports it, with the version the build gives the project.
class IApplicationVaruvoVardek : public IBaseInterface
{
public:
    static const InterfaceInfo& interfaceInfoStatic()
    {
        static const InterfaceInfo info{"0",
                                        korvel::ids::kModule,
                                        "IApplicationVaruvoVardek",
                                        "v" ECS_VERSION,
                                        "VARUVO VARDEK gui application module",
                                        {"varuvo-vardek-application"}};
        return info;
    }

    InterfaceInfo interfaceInfo() const override { return interfaceInfoStatic(); }
};
