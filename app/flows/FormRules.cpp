#include "flows/FormRules.h"

#include "model/GatewayArguments.h"
#include "model/proxy/FBProxy.h"
#include "model/proxy/UserProxy.h"

namespace flows {

using model::proxy::UserProxy;

const FormRules FormRules::AddSite{
    model::GatewayArguments::CreateSiteCall,
    true,
    [] { return UserProxy::AddToStream() || UserProxy::AddBirderStream(); },
    &model::proxy::FBProxy::SendSiteInfo,
};

const FormRules FormRules::AddInfo{
    model::GatewayArguments::CreateCommentCall,
    false,
    [] { return UserProxy::AddToStream(); },
    &model::proxy::FBProxy::SendInfo,
};

} // namespace flows
