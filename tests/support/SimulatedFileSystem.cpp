/*
 * Keeps a file tree in memory and lets a simulated instrument serve it. Commands reach it as
 * parameter SETs and GETs, while file contents and folder listings travel as bulk blocks: a file
 * is first opened by command, then pushed blocks write into it or pull requests read from it.
 * Changes made by file commands raise a counter for the top folder they touch, which the
 * application can poll. Handlers and the test's own calls share the tree under one mutex, and
 * paths are normalised before they are used as keys.
 */
#include "support/SimulatedFileSystem.h"

#include "foundation/Crc16.h"

#include <algorithm>

namespace
{
// The head of a transfer block: a four-byte length, then a four-byte offset, both low byte first.
constexpr size_t headerSize = 8;
constexpr size_t fieldWidth = 128;
constexpr uint8_t fileTransferType = 12;
constexpr uint8_t listingType = 13;

uint32_t readU32le (const std::vector<uint8_t>& b, size_t at)
{
    if (b.size() < at + 4)
        return 0;
    return (uint32_t) b[at] | ((uint32_t) b[at + 1] << 8) | ((uint32_t) b[at + 2] << 16) | ((uint32_t) b[at + 3] << 24);
}

void appendU32le (std::vector<uint8_t>& b, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        b.push_back ((uint8_t) (v >> shift));
}

// The parent of "/Presets/Drum" is "/Presets", and that of "/Songs" is "/". The root counts as its
// own parent.
std::string parentOf (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == 0 || slash == std::string::npos ? "/" : path.substr (0, slash);
}

// True for root itself as well as for what lies below it. The check of the next character keeps
// "/PresetsOld" from counting as part of "/Presets".
bool isUnder (const std::string& path, const std::string& root)
{
    return path.compare (0, root.size(), root) == 0 && (path.size() == root.size() || path[root.size()] == '/');
}
} // namespace

SimulatedFileSystem::SimulatedFileSystem (SimulatedInstrument& instrument, SimulatedBulkEndpoint& bulk)
{
    for (const char* folder : { "/", "/Songs", "/Presets", "/Presets/Drum", "/Presets/Bass", "/Presets/Chord",
                                "/Presets/Lead", "/SamplePools" })
        folders.insert (folder);

    using Request = SimulatedInstrument::Request;
    // One handler takes the file SETs; the request's parameter number becomes the operation in
    // applyFileOperation.
    instrument.setHandler (SimulatedInstrument::typeSet, fileGroup, -1,
                           [this] (SimulatedInstrument& s, const Request& r) { onFileSet (s, r); });

    instrument.setHandler (SimulatedInstrument::typeGet, fileGroup, 6,
                           [this] (SimulatedInstrument& s, const Request& r)
                           {
                               const auto data = r.data();
                               // The optional tells a missing file from one whose CRC happens to
                               // be 0. A missing file is answered with an error ack in place of a
                               // GET reply.
                               std::optional<uint16_t> crc;
                               {
                                   std::lock_guard<std::mutex> l (lock);
                                   auto found = files.find ({ normalise (field (data, 0)), field (data, 1) });
                                   if (found != files.end())
                                       crc = crcOf (found->second);
                               }
                               if (crc)
                                   s.sendGetReply (r, fileGroup, 6, { (uint8_t) (*crc >> 8), (uint8_t) *crc });
                               else
                                   s.sendAck (r, errorFileNotFound);
                           });

    // Slot commands are only recorded for getSlotCommands and acknowledged; they change no file or
    // counter.
    for (uint16_t parameter = 33; parameter <= 42; ++parameter)
        instrument.setHandler (SimulatedInstrument::typeSet, stateGroup, parameter,
                               [this] (SimulatedInstrument& s, const Request& r)
                               {
                                   const auto data = r.data();
                                   SlotCommand command;
                                   command.parameter = (uint16_t) r.parameter();
                                   // From parameter 38 on, the data begins with a file name field.
                                   // The slot is the last byte in both forms, or 0 when there is
                                   // no data.
                                   if (command.parameter >= 38)
                                       command.fileName = field (data, 0);
                                   command.slot = data.empty() ? 0 : data.back();
                                   {
                                       std::lock_guard<std::mutex> l (lock);
                                       slotCommands.push_back (command);
                                   }
                                   s.sendAck (r, SimulatedInstrument::errorNone);
                               });

    for (uint16_t parameter = presetCounterParameter; parameter <= samplePoolCounterParameter; ++parameter)
        instrument.setHandler (SimulatedInstrument::typeGet, stateGroup, parameter,
                               [this, parameter] (SimulatedInstrument& s, const Request& r)
                               {
                                   std::vector<uint8_t> value;
                                   // getCounter takes the lock itself, so this handler must not
                                   // hold it. The parameter is captured by value because the loop
                                   // variable moves on.
                                   appendU32le (value, getCounter (parameter));
                                   s.sendGetReply (r, stateGroup, parameter, value);
                               });

    // The endpoint calls both callbacks without its own lock, so the two locks are never nested
    // here. It keeps one sink and one source: installing another pull source on it later would cut
    // off file reads and listings.
    bulk.setPushSink ([this] (const SimulatedBulkEndpoint::Block& block) { onPushedBlock (block); });
    bulk.setPullSource ([this] (const SimulatedBulkEndpoint::Block& request) { return onPullRequest (request); });
}

// Fields sit at fixed steps of 128 bytes, so field 1 starts at byte 128. The text ends at the
// first zero or at the field's end; a field the data doesn't reach is empty, and the last one may
// be cut short.
std::string SimulatedFileSystem::field (const std::vector<uint8_t>& data, size_t index)
{
    const auto start = index * fieldWidth;
    if (data.size() <= start)
        return {};
    const auto end = std::min (data.size(), start + fieldWidth);
    const auto zero = std::find (data.begin() + (long) start, data.begin() + (long) end, 0);
    return std::string (data.begin() + (long) start, zero);
}

// Gives one spelling per folder, which the lookups depend on: "Songs/" and "/Songs" both become
// "/Songs", and an empty path becomes "/".
std::string SimulatedFileSystem::normalise (const std::string& path)
{
    auto p = path.empty() || path[0] != '/' ? "/" + path : path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    return p;
}

uint16_t SimulatedFileSystem::crcOf (const std::vector<uint8_t>& bytes)
{
    Crc16 crc;
    return crc.update (bytes.data(), bytes.size());
}

// Call with the lock held. A folder outside the three top folders changes no counter.
void SimulatedFileSystem::countChange (const std::string& path)
{
    if (isUnder (path, "/Presets"))
        ++counters[presetCounterParameter];
    else if (isUnder (path, "/Songs"))
        ++counters[songCounterParameter];
    else if (isUnder (path, "/SamplePools"))
        ++counters[samplePoolCounterParameter];
}

//==============================================================================
void SimulatedFileSystem::onFileSet (SimulatedInstrument& s, const SimulatedInstrument::Request& r)
{
    const auto data = r.data();
    std::vector<std::string> f;
    // Four fields are always made, with empty ones for what the request left out, because
    // applyFileOperation indexes up to f[3] whatever the operation.
    for (size_t i = 0; i < 4; ++i)
        f.push_back (field (data, i));

    uint16_t error;
    {
        std::lock_guard<std::mutex> l (lock);
        error = applyFileOperation (r.parameter(), f);
    }
    s.sendAck (r, error);
}

// Call with the lock held and four fields in f. Each case makes its checks before it changes
// anything, so a returned error means that the tree, the open files and the counters are as
// before.
uint16_t SimulatedFileSystem::applyFileOperation (int operation, const std::vector<std::string>& f)
{
    const auto folder = normalise (f[0]);
    const Key key { folder, f[1] };
    const Key target { normalise (f[2]), f[3] };

    switch (operation)
    {
        case 0: // open for read
            if (files.count (key) == 0)
                return errorFileNotFound;
            openForRead = key;
            return SimulatedInstrument::errorNone;

        case 1: // open for write
            if (folders.count (folder) == 0)
                return errorDirectoryNotFound;
            // Opening for write creates the file or empties an existing one. The counter goes up
            // here and not when the data arrives, so pushing blocks and closing add nothing more.
            files[key].clear();
            openForWrite = key;
            countChange (folder);
            return SimulatedInstrument::errorNone;

        case 2: // close
            // One close ends both the read and the write; it fails only if neither is open.
            if (! openForRead && ! openForWrite)
                return errorNoOpenFile;
            openForRead.reset();
            openForWrite.reset();
            return SimulatedInstrument::errorNone;

        case 3: // delete file
            if (files.erase (key) == 0)
                return errorFileNotFound;
            countChange (folder);
            return SimulatedInstrument::errorNone;

        case 4: // rename file: old folder, old name, new folder, new name
        case 5: // copy file, the same fields
        {
            auto found = files.find (key);
            if (found == files.end())
                return errorFileNotFound;
            if (folders.count (target.first) == 0)
                return errorDirectoryNotFound;
            // The bytes are copied before the erase, which ends the life of found. An existing
            // file at the target is replaced.
            auto bytes = found->second;
            if (operation == 4)
                files.erase (found);
            files[target] = std::move (bytes);
            // Both ends are counted, so a rename or copy inside "/Songs" raises the song counter
            // by two, and one from "/Songs" to "/Presets" raises each by one.
            countChange (folder);
            countChange (target.first);
            return SimulatedInstrument::errorNone;
        }

        case 8: // create folder
            if (folders.count (folder) != 0)
                return errorFileExists;
            // Only one level is made at a time: "/Songs/A/B" needs "/Songs/A" to exist.
            if (folders.count (parentOf (folder)) == 0)
                return errorDirectoryNotFound;
            folders.insert (folder);
            countChange (folder);
            return SimulatedInstrument::errorNone;

        case 9: // delete folder (empty only)
        {
            if (folders.count (folder) == 0)
                return errorDirectoryNotFound;
            // Subfolders at any depth and files directly inside both block the deletion.
            for (const auto& other : folders)
                if (other != folder && isUnder (other, folder))
                    return errorUnableToDelete;
            for (const auto& file : files)
                if (file.first.first == folder)
                    return errorUnableToDelete;
            folders.erase (folder);
            countChange (folder);
            return SimulatedInstrument::errorNone;
        }

        case 10: // rename folder (without subfolders)
        {
            const auto renamed = normalise (f[1]);
            if (folders.count (folder) == 0)
                return errorDirectoryNotFound;
            if (folders.count (renamed) != 0)
                return errorFileExists;
            folders.erase (folder);
            folders.insert (renamed);
            // A map's keys can't be changed in place, so the files are taken out and put back
            // under the new folder. Collecting them in a second map keeps the loop from meeting
            // entries it has just moved.
            std::map<Key, std::vector<uint8_t>> moved;
            for (auto it = files.begin(); it != files.end();)
            {
                if (it->first.first == folder)
                {
                    moved[{ renamed, it->first.second }] = std::move (it->second);
                    it = files.erase (it);
                }
                else
                {
                    ++it;
                }
            }
            files.insert (moved.begin(), moved.end());
            countChange (folder);
            countChange (renamed);
            return SimulatedInstrument::errorNone;
        }

        default:
            return SimulatedInstrument::errorInvalidCommand;
    }
}

// Writes one pushed block into the file opened for write. Blocks of another type, blocks shorter
// than the head and blocks that come with no file open are dropped; a sink returns nothing, so the
// endpoint still acknowledges them.
void SimulatedFileSystem::onPushedBlock (const SimulatedBulkEndpoint::Block& block)
{
    if (block.blobType != fileTransferType || block.bytes.size() < headerSize)
        return;

    const auto length = readU32le (block.bytes, 0);
    const auto offset = readU32le (block.bytes, 4);
    std::lock_guard<std::mutex> l (lock);
    if (! openForWrite)
        return;
    auto& file = files[*openForWrite];
    // The stated length is limited to the bytes that really follow the head.
    const auto count = std::min<size_t> (length, block.bytes.size() - headerSize);
    // The file only grows, and a gap before the offset is filled with zeros. With 100 bytes
    // present, 50 more at offset 100 make it 150, while 50 at offset 20 overwrite in place.
    if (file.size() < offset + count)
        file.resize (offset + count);
    std::copy (block.bytes.begin() + (long) headerSize, block.bytes.begin() + (long) (headerSize + count),
               file.begin() + offset);
}

// A pull is a series of requests: the first, with length and offset 0, asks for the total size,
// and later ones ask for ranges. Without a file open for read, or for an unknown type, the answer
// is empty.
std::vector<uint8_t> SimulatedFileSystem::onPullRequest (const SimulatedBulkEndpoint::Block& request)
{
    std::lock_guard<std::mutex> l (lock);
    const auto length = readU32le (request.bytes, 0);
    const auto offset = readU32le (request.bytes, 4);

    const std::vector<uint8_t>* source = nullptr;
    if (request.blobType == listingType)
    {
        // The listing is built once, on the opening request, and kept. Later ranges come from that
        // same copy, so a change to the folder in between can't shift the offsets. The std::min
        // keeps a request shorter than the head from being read past its end.
        if (length == 0 && offset == 0)
            pendingListing = makeListingLocked (field (
                { request.bytes.begin() + (long) std::min (headerSize, request.bytes.size()), request.bytes.end() },
                0));
        source = &pendingListing;
    }
    else if (request.blobType == fileTransferType && openForRead)
    {
        source = &files[*openForRead];
    }

    if (source == nullptr)
        return {};

    std::vector<uint8_t> answer;
    if (length == 0 && offset == 0)
    {
        // The first answer: the total size, then an empty block.
        appendU32le (answer, (uint32_t) source->size());
        answer.resize (answer.size() + headerSize, 0);
        return answer;
    }

    // The range is clipped to the source: 512 bytes at offset 512 of a 1000-byte file give 488. A
    // start at or past the end gives a head with length 0 and no data.
    const auto start = std::min<size_t> (offset, source->size());
    const auto count = std::min<size_t> (length, source->size() - start);
    appendU32le (answer, (uint32_t) count);
    appendU32le (answer, offset);
    answer.insert (answer.end(), source->begin() + (long) start, source->begin() + (long) (start + count));
    return answer;
}

//==============================================================================
std::vector<uint8_t> SimulatedFileSystem::makeRecord (const std::string& name, uint8_t attributes, uint16_t number)
{
    // A record is the name, two zero bytes, the attributes and the number with its high byte
    // first, so "Kit" takes 3 + 2 + 1 + 2 = 8 bytes.
    std::vector<uint8_t> record (name.begin(), name.end());
    record.push_back (0);
    record.push_back (0);
    record.push_back (attributes);
    record.push_back ((uint8_t) (number >> 8));
    record.push_back ((uint8_t) number);
    return record;
}

// Call with the lock held; makeListing is the way in for callers that don't hold it, as std::mutex
// can't be locked twice by one thread.
std::vector<uint8_t> SimulatedFileSystem::makeListingLocked (const std::string& path) const
{
    const auto folder = normalise (path);
    // A raw listing set by the test wins over the real content, even for a folder that doesn't
    // exist.
    if (auto raw = rawListings.find (folder); raw != rawListings.end())
        return raw->second;

    std::vector<uint8_t> listing;
    const auto append = [&listing] (const std::vector<uint8_t>& record)
    { listing.insert (listing.end(), record.begin(), record.end()); };

    // Only direct children are listed, by their last path part: "/Presets/Drum" appears under
    // "/Presets" but not under "/". Folders come first with number 0, then files with the CRC of
    // their bytes as the number.
    for (const auto& other : folders)
        if (other != folder && other != "/" && parentOf (other) == folder)
            append (makeRecord (other.substr (other.find_last_of ('/') + 1), 0x01, 0));
    for (const auto& [key, bytes] : files)
        if (key.first == folder)
            append (makeRecord (key.second, 0x10, crcOf (bytes)));
    return listing;
}

std::vector<uint8_t> SimulatedFileSystem::makeListing (const std::string& folder) const
{
    std::lock_guard<std::mutex> l (lock);
    return makeListingLocked (folder);
}

// Lets a test serve any bytes as a folder's listing, well formed or not. It stays in force until
// replaced and leaves the stored files and folders alone.
void SimulatedFileSystem::setRawListing (const std::string& folder, std::vector<uint8_t> records)
{
    std::lock_guard<std::mutex> l (lock);
    rawListings[normalise (folder)] = std::move (records);
}

void SimulatedFileSystem::addFolder (const std::string& path)
{
    std::lock_guard<std::mutex> l (lock);
    folders.insert (normalise (path));
}

// Test setup goes straight into the tree: it raises no counter and doesn't ask for the folder to
// exist, so a test that needs the folder has to add it too.
void SimulatedFileSystem::addFile (const std::string& folder, const std::string& name, std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> l (lock);
    files[{ normalise (folder), name }] = std::move (bytes);
}

bool SimulatedFileSystem::hasFolder (const std::string& path) const
{
    std::lock_guard<std::mutex> l (lock);
    return folders.count (normalise (path)) != 0;
}

// Returns a copy of the bytes. A missing file gives nullopt, while an existing empty one gives an
// empty vector.
std::optional<std::vector<uint8_t>> SimulatedFileSystem::getFile (const std::string& folder,
                                                                  const std::string& name) const
{
    std::lock_guard<std::mutex> l (lock);
    auto found = files.find ({ normalise (folder), name });
    if (found == files.end())
        return std::nullopt;
    return found->second;
}

// Later changes made by file commands count on from this value.
void SimulatedFileSystem::setCounter (uint16_t parameter, uint32_t value)
{
    std::lock_guard<std::mutex> l (lock);
    counters[parameter] = value;
}

// A counter that was never set or raised reads as 0. It takes the lock, so it must not be called
// with the lock held.
uint32_t SimulatedFileSystem::getCounter (uint16_t parameter) const
{
    std::lock_guard<std::mutex> l (lock);
    auto found = counters.find (parameter);
    return found == counters.end() ? 0 : found->second;
}

std::vector<SimulatedFileSystem::SlotCommand> SimulatedFileSystem::getSlotCommands() const
{
    std::lock_guard<std::mutex> l (lock);
    return slotCommands;
}
