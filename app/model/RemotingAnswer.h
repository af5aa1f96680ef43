#pragma once

#include "valueObjects/StoreItem.h"

#include "amf/Value.h"

#include <optional>
#include <string>

namespace model {

// Reading the answers of the remoting gateway: an array of objects whose first element
// carries the session status; "VALID" (exactly, in this letter case) marks an accepted call.
namespace RemotingAnswer {

inline constexpr const char *Valid = "VALID";

// The first element's sessionStatus text; nothing when the answer is not an array, has no
// element, or its first element carries no text status.
[[nodiscard]] std::optional<std::string> sessionStatus(const amf::Value &answer);

// An answer array without elements is not accepted: there is no status to read.
[[nodiscard]] bool isAccepted(const amf::Value &answer);

// Every element of a store answer, the first included, as one store item each.
[[nodiscard]] valueObjects::StoreItemList storeItems(const amf::Value &answer);

} // namespace RemotingAnswer
} // namespace model
