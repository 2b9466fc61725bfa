// Base64 of RFC 4648 in the standard and the URL-safe alphabet, and the digest keys made with it.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

enum class Base64Alphabet
{
    Standard, // "+" and "/" for 62 and 63
    UrlSafe,  // "-" and "_" for 62 and 63
};

/// `length` bytes at `data` as Base64 text padded with "=" to a multiple of four characters.
QByteArray Base64Encode(const void* data, std::size_t length,
                        Base64Alphabet alphabet = Base64Alphabet::Standard);
/// Decodes `length` characters of either alphabet (mixed is accepted). Returns false, with
/// `bytes` emptied, when the text is not Base64: a character outside both alphabets, nothing
/// but padding, or a length that leaves one character over.
bool Base64Decode(const char* text, std::size_t length, std::vector<uint8_t>& bytes);
/// A 16-byte digest as 22 URL-safe characters without padding (keys of stored pictures).
QByteArray DigestToBase64Url(const uint8_t (&digest)[16]);
/// The same for 16 bytes given by address (generated object ids).
QByteArray BytesToBase64Url(const void* bytes16);
