#pragma once

#include "support/SimulatedBulkEndpoint.h"
#include "support/SimulatedInstrument.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

/** The second-generation instrument's file system, installed as handlers on
    a simulated instrument and its bulk endpoint: folders and files, the file
    group's commands (open, close, delete, rename, copy, folders, CRC), file
    data pushed and pulled in blocks with their 8-byte headers, folder
    listings, the media slots and the three directory write counters, which
    count every change under "/Presets", "/Songs" and "/SamplePools". */
class SimulatedFileSystem
{
public:
    static constexpr uint8_t fileGroup = 9;
    static constexpr uint8_t stateGroup = 3;
    static constexpr uint16_t presetCounterParameter = 44;
    static constexpr uint16_t songCounterParameter = 45;
    static constexpr uint16_t samplePoolCounterParameter = 46;

    // Acknowledgement errors of the file group.
    static constexpr uint16_t errorFileNotFound = 15;
    static constexpr uint16_t errorNoOpenFile = 16;
    static constexpr uint16_t errorFileExists = 18;
    static constexpr uint16_t errorUnableToDelete = 20;
    static constexpr uint16_t errorDirectoryNotFound = 23;

    /** A slot command as received: its parameter, file name (assign only) and slot. */
    struct SlotCommand
    {
        uint16_t parameter = 0;
        std::string fileName;
        uint8_t slot = 0;
    };

    /** Starts with the instrument's folders ("/Songs", "/Presets/..." and "/SamplePools"). */
    SimulatedFileSystem (SimulatedInstrument& instrument, SimulatedBulkEndpoint& bulk);

    void addFolder (const std::string& path);
    void addFile (const std::string& folder, const std::string& name, std::vector<uint8_t> bytes);
    bool hasFolder (const std::string& path) const;
    std::optional<std::vector<uint8_t>> getFile (const std::string& folder, const std::string& name) const;

    /** The listing data the instrument sends for a folder (records, no headers). */
    std::vector<uint8_t> makeListing (const std::string& folder) const;

    /** Listing data sent for this folder instead of the real one. */
    void setRawListing (const std::string& folder, std::vector<uint8_t> records);

    /** One listing record: name, zero byte, a skipped byte, attributes, number big-endian. */
    static std::vector<uint8_t> makeRecord (const std::string& name, uint8_t attributes, uint16_t number);

    void setCounter (uint16_t parameter, uint32_t value);
    uint32_t getCounter (uint16_t parameter) const;

    std::vector<SlotCommand> getSlotCommands() const;

    /** The CRC-16 a listing reports for these bytes. */
    static uint16_t crcOf (const std::vector<uint8_t>& bytes);

private:
    using Key = std::pair<std::string, std::string>; // folder, name

    void onFileSet (SimulatedInstrument& s, const SimulatedInstrument::Request& r);
    void onPushedBlock (const SimulatedBulkEndpoint::Block& block);
    std::vector<uint8_t> onPullRequest (const SimulatedBulkEndpoint::Block& request);
    uint16_t applyFileOperation (int operation, const std::vector<std::string>& f);
    void countChange (const std::string& path);
    std::vector<uint8_t> makeListingLocked (const std::string& folder) const;

    static std::string field (const std::vector<uint8_t>& data, size_t index);
    static std::string normalise (const std::string& path);

    mutable std::mutex lock;
    std::set<std::string> folders;
    std::map<Key, std::vector<uint8_t>> files;
    std::map<std::string, std::vector<uint8_t>> rawListings;
    std::map<uint16_t, uint32_t> counters;
    std::vector<SlotCommand> slotCommands;
    std::optional<Key> openForRead, openForWrite;
    std::vector<uint8_t> pendingListing;
};
