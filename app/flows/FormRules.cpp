#include "flows/FormRules.h"

#include "model/GatewayArguments.h"
#include "model/proxy/FBProxy.h"
#include "model/proxy/UserProxy.h"

namespace model {

using proxy::UserProxy;

const FormRules FormRules::AddSite{
    GatewayArguments::CreateSiteCall,
    true,
    [] { return UserProxy::AddToStream() || UserProxy::AddBirderStream(); },
    &proxy::FBProxy::SendSiteInfo,
};

const FormRules FormRules::AddInfo{
    GatewayArguments::CreateCommentCall,
    false,
    [] { return UserProxy::AddToStream(); },
    &proxy::FBProxy::SendInfo,
};

} // namespace model
