/*
 * Feeds raw bytes to the reply decoder and checks two of its decisions: whether a text is
 * well-formed UTF-8 up to its first zero byte, and whether a response is marked as coming before
 * its write, after it, or not at all. The tests call static functions on local arrays, so they
 * need no link and share no state.
 */
#include "device/protocol/LumoReplyDecoder.h"

#include <gtest/gtest.h>

#include <string>

TEST (LumoReplyDecoderTest, TextsMustBeWellFormedUtf8UpToTheirFirstZeroByte)
{
    // The text with a zero inside is built with its length of 5; from a plain literal, the string
    // would end at the zero and the bytes after it would be lost.
    const std::pair<std::string, bool> cases[] = {
        { "", true },
        { "My Song", true },
        { "R\xC3\xA9", true },                     // two-byte form
        { "\xE2\x82\xAC", true },                  // three-byte form
        { "\xF0\x9F\x8E\xB5", true },              // four-byte form
        { std::string ("ok\0\xFF\xFF", 5), true }, // nothing after the zero counts
        { "\xC3\x28", false },                     // a lead byte without its continuation
        { "\x80", false },                         // a stray continuation byte
        { "\xC0\xAF", false },                     // overlong
        { "\xE0\x80\xAF", false },                 // overlong
        { "\xED\xA0\x80", false },                 // a surrogate
        { "\xF4\x90\x80\x80", false },             // above U+10FFFF
        { "\xF8\x88\x80\x80\x80", false },         // five-byte form
        { "abc\xE2\x82", false },                  // cut off at the end
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ (valid,
                   LumoReplyDecoder::isValidUtf8UpToZero (reinterpret_cast<const uint8_t*> (text.data()), text.size()))
            << text;
}

TEST (LumoReplyDecoderTest, ResponsesOfListedSystemParametersAreMarkedBeforeTheirWrite)
{
    using Response = LumoReplyDecoder::Response;
    for (int parameter = 0; parameter < 32; ++parameter)
    {
        // Group 1, the parameter number with its high byte first, then one value byte.
        const uint8_t body[] = { 1, 0, (uint8_t) parameter, 1 };
        const auto result = LumoReplyDecoder::decode (body, sizeof (body));
        const bool before = parameter == 3 || parameter == 4 || parameter == 8 || parameter == 9 || parameter == 11 ||
                            parameter == 12 || parameter == 13 || parameter == 16 || parameter == 20 || parameter == 21;
        // A parameter without a target is expected to be unmarked, so the list above only decides
        // between before and after for those that are decoded.
        const auto expected = result.target == LumoReplyDecoder::Target::none ? Response::notMarked
                              : before                                        ? Response::beforeWrite
                                                                              : Response::afterWrite;
        EXPECT_EQ (expected, result.response) << parameter;
    }

    // Group 2 marks undecoded fields too; other groups' unknown parameters are not marked.
    const uint8_t kitField[] = { 2, 0x10, 0x00, 1 };
    EXPECT_EQ (Response::afterWrite, LumoReplyDecoder::decode (kitField, sizeof (kitField)).response);
    const uint8_t unknownState[] = { 3, 0, 99, 1 };
    EXPECT_EQ (Response::notMarked, LumoReplyDecoder::decode (unknownState, sizeof (unknownState)).response);
    // The body ends inside the parameter number, so there is nothing to decode.
    const uint8_t headerOnly[] = { 3, 0 };
    EXPECT_EQ (LumoReplyDecoder::Target::none, LumoReplyDecoder::decode (headerOnly, sizeof (headerOnly)).target);
}
