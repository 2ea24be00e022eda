// The mail library's bounds, in one place.
#pragma once

#include <cstddef>

// A server reply line longer than this is refused as an invalid reply, so that a peer
// that never sends a line break cannot make the client hold unbounded memory.
constexpr std::size_t kMaxReplyLine = 65536;
// Room for a host entry of an asynchronous host look-up (name, aliases, addresses).
constexpr int kHostEntryBuffer = 8192;
// Room for a service entry of an asynchronous service look-up.
constexpr int kServiceEntryBuffer = 1024;
// Bytes sent per chunk of a message body (one progress report each).
constexpr std::size_t kSendChunk = 2047;
// The name and the address of a mail address are short strings: the address dialog
// keeps no more of what was typed into either.
constexpr std::size_t kMaxAddressField = 255;
// Bytes of one quoted-printable paragraph (the text between two hard line breaks): a
// longer one is refused with "Paragraph is too large" by the writer and by the reader
// alike, so that neither holds an unbounded paragraph and whatever is written is read.
constexpr std::size_t kMaxQuotedPrintableParagraph = 24576;
