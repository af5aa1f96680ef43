#include "UserProxy.h"

namespace model::proxy {

std::optional<QString> UserProxy::s_token;
bool UserProxy::s_retainInfo = true;
bool UserProxy::s_addToStream = true;
bool UserProxy::s_addBirderStream = true;
bool UserProxy::s_loggingIn = false;

const std::optional<QString> &UserProxy::Token() { return s_token; }
void UserProxy::setToken(std::optional<QString> token) { s_token = std::move(token); }
bool UserProxy::RetainInfo() { return s_retainInfo; }
void UserProxy::setRetainInfo(bool value) { s_retainInfo = value; }
bool UserProxy::AddToStream() { return s_addToStream; }
void UserProxy::setAddToStream(bool value) { s_addToStream = value; }
bool UserProxy::AddBirderStream() { return s_addBirderStream; }
void UserProxy::setAddBirderStream(bool value) { s_addBirderStream = value; }
bool UserProxy::LoggingIn() { return s_loggingIn; }
void UserProxy::setLoggingIn(bool value) { s_loggingIn = value; }

} // namespace model::proxy
