#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

/** Intel HEX records as a tool writes them: ":", byte count, address, type,
    data and checksum in upper-case hex digits, then a line end. */
struct IntelHexRecords
{
    static std::string record (int address, int type, const std::vector<uint8_t>& bytes)
    {
        std::vector<int> all { (int) bytes.size(), (address >> 8) & 0xFF, address & 0xFF, type };
        all.insert (all.end(), bytes.begin(), bytes.end());
        int sum = 0;
        char text[4];
        std::string out = ":";
        for (const auto b : all)
        {
            std::snprintf (text, sizeof (text), "%02X", b);
            out += text;
            sum += b;
        }
        std::snprintf (text, sizeof (text), "%02X", (-sum) & 0xFF);
        return out + text + "\n";
    }

    static constexpr const char* endOfFile = ":00000001FF\n";
};
