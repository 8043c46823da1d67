#include "foundation/FileReplacement.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace
{
const juce::String recordSuffix (".replacing");
const juce::String besideMark ("_temp");

std::filesystem::path pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** A record file, opened and locked for as long as the object lives: the
    lock tells a sweep of another process that the copy it names is still
    being made. */
class HeldRecord
{
public:
    explicit HeldRecord (const juce::File& file) : record (file)
    {
        fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0 && ::flock (fd, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (fd);
            fd = -1;
        }
    }

    ~HeldRecord()
    {
        if (fd >= 0)
            ::close (fd);
    }

    bool isHeld() const { return fd >= 0; }

    bool write (const juce::String& text) const
    {
        const auto utf8 = text.toStdString();
        return isHeld() && ::ftruncate (fd, 0) == 0 &&
               ::pwrite (fd, utf8.data(), utf8.size(), 0) == (ssize_t) utf8.size() && ::fsync (fd) == 0;
    }

    /** Deletes the record while it is still held, so no sweep takes it. */
    void remove() { record.deleteFile(); }

private:
    juce::File record;
    int fd = -1;

    JUCE_DECLARE_NON_COPYABLE (HeldRecord)
};

/** Flushes a file's or a folder's contents to the disk. */
bool syncToDisk (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool synced = ::fsync (fd) == 0;
    ::close (fd);
    return synced;
}

/** Whether beside is a name that replace gives a copy beside target. */
bool isBesideCopyOf (const juce::File& beside, const juce::File& target)
{
    if (beside.getParentDirectory() != target.getParentDirectory() ||
        beside.getFileExtension() != target.getFileExtension())
        return false;
    const auto stem = target.getFileNameWithoutExtension() + besideMark;
    const auto name = beside.getFileNameWithoutExtension();
    const auto tail = name.substring (stem.length());
    return name.startsWith (stem) && tail.isNotEmpty() && tail.containsOnly ("0123456789abcdef");
}
} // namespace

juce::File FileReplacement::recordsFolder()
{
    return Pathfinder::getTemporaryFolder().getChildFile ("Replacing");
}

bool FileReplacement::isReplaceable (const juce::File& destination)
{
    const auto target = destination.getLinkedTarget();
    if (! target.getParentDirectory().isDirectory())
        return false;
    std::error_code error;
    const auto status = std::filesystem::status (pathOf (target), error);
    return ! std::filesystem::exists (status) || std::filesystem::is_regular_file (status);
}

bool FileReplacement::replace (const juce::File& written, const juce::File& destination)
{
    const auto target = destination.getLinkedTarget();
    if (! isReplaceable (target))
        return false;
    if (::rename (written.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    const int error = errno;
    if (error != EXDEV)
    {
        // Anything but another file system is a failure a copy would only hide.
        DebugLog ("FileReplacement", "could not move " + written.getFullPathName() + " to " +
                                         target.getFullPathName() + ": " + juce::String (std::strerror (error)));
        return false;
    }

    // The copy's size is asked of the file system: a write cut short when the
    // stream is closed never reaches the destination.
    return replaceWith (target,
                        [&written] (const juce::File& beside)
                        { return written.copyFileTo (beside) && beside.getSize() == written.getSize(); });
}

bool FileReplacement::replaceWith (const juce::File& destination, const std::function<bool (const juce::File&)>& write)
{
    const auto target = destination.getLinkedTarget();
    if (! isReplaceable (target) || ! Pathfinder::createPathIfMissing (recordsFolder()))
        return false;

    // The record is written before the copy beside the destination exists and
    // goes after it has; the copy is on the disk before it takes the
    // destination's name, and the name change is on the disk before success
    // is told, so a power cut leaves the old file or the whole new one.
    HeldRecord record (recordsFolder().getNonexistentChildFile (juce::Uuid().toString(), recordSuffix, false));
    juce::TemporaryFile beside (target);
    if (! record.write (beside.getFile().getFullPathName() + "\n" + target.getFullPathName()))
    {
        record.remove();
        return false;
    }
    const bool replaced = write (beside.getFile()) && syncToDisk (beside.getFile()) &&
                          ::rename (beside.getFile().getFullPathName().toRawUTF8(),
                                    target.getFullPathName().toRawUTF8()) == 0 &&
                          syncToDisk (target.getParentDirectory());
    beside.deleteTemporaryFile();
    record.remove();
    return replaced;
}

void FileReplacement::removeLeftovers()
{
    const auto folder = recordsFolder();
    if (! folder.isDirectory())
        return;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*" + recordSuffix))
    {
        if (juce::Uuid (file.getFileNameWithoutExtension()).toString() != file.getFileNameWithoutExtension())
            continue;
        HeldRecord held (file);
        if (! held.isHeld())
            continue; // a replace of a running process

        const auto lines = juce::StringArray::fromLines (file.loadFileAsString());
        const juce::File beside (juce::File::isAbsolutePath (lines[0]) ? lines[0] : juce::String());
        const juce::File target (juce::File::isAbsolutePath (lines[1]) ? lines[1] : juce::String());
        if (beside != juce::File() && target != juce::File() && isBesideCopyOf (beside, target) &&
            beside.existsAsFile() && ! beside.isSymbolicLink() && beside.deleteFile())
            DebugLog ("FileReplacement", "removed " + beside.getFullPathName() + ", left by an interrupted copy");
        held.remove();
    }
}
