// IServiceRegistry of "RofBase.dll".
//
// FindService(name) answers the handle of the service's library ("<name>.dll") when that
// library is loaded in the process and the configuration does not switch the service off
// ("services": {"<name>": false}); otherwise null. Nothing is loaded by a lookup.
#pragma once

#include "framework/common/RofObject.h"

namespace hixfw {

class ServiceRegistry final : public RofObject<NSFRAMEWORK::IServiceRegistry> {
public:
    ServiceRegistry() : RofObject(NSFRAMEWORK::IID_ServiceRegistry) {}

    // IServiceRegistry
    void* HIX_ROF_CALL FindService(const char* serviceName) override;
};

}  // namespace hixfw
