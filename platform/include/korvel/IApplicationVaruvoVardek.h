#pragma once
#include "korvel/IBaseInterface.h"

// The host's interface type of this application module. Its identity record is built once,
// on first use, and every instance reports it.
class IApplicationVaruvoVardek : public IBaseInterface
{
public:
    static const InterfaceInfo& interfaceInfoStatic()
    {
        static const InterfaceInfo info{"0",
                                        korvel::ids::kModule,
                                        "IApplicationVaruvoVardek",
                                        "v0.0.0",
                                        "VARUVO VARDEK gui application module",
                                        {"varuvo-vardek-application"}};
        return info;
    }

    InterfaceInfo interfaceInfo() const override { return interfaceInfoStatic(); }
};
