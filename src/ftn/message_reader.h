// Reads one indexed packed message into a PackedMessage.
#pragma once

#include <cstddef>

#include "ftn/message_index.h"
#include "ftn/packed_message.h"
#include "platform/status.h"

namespace js {

class PacketBytes;

constexpr size_t kMessageTextLimit = 65000;  // what the rules see of a text

// Fills *message from message k (1-based) of the index: the head fields,
// the names and subject (each collected up to its first 128 bytes, trailing
// then leading blanks removed, cut to 35, 35 and 71 characters) and the
// text: every byte after the subject's zero byte up to the next message,
// its own zero byte included, followed by one more zero byte for the last
// message of a packet that is not damaged (where a well-formed packet
// holds its terminator; bytes behind the terminator are no part of any
// message).  The text is
// cut to its first kMessageTextLimit bytes; the packet itself is never cut.
// message->text keeps its capacity between calls.  A failed read is
// returned; *message is then incomplete.
Status ReadPackedMessage(PacketBytes& bytes, const MessageIndex& index, size_t k,
                         PackedMessage* message);

}  // namespace js
