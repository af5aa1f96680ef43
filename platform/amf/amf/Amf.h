#pragma once

// The whole AMF codec: values, packets, encoders and decoders.
#include "amf/Codec.h"
#include "amf/Packet.h"
#include "amf/Result.h"
#include "amf/Value.h"
