#include "foundation/FileReplacement.h"

#include "foundation/DebugLog.h"
#include "foundation/Pathfinder.h"
#include "platform/DurableRename.h"
#include "platform/LockedFile.h"

#include <filesystem>

namespace
{
const juce::String recordSuffix (".replacing");
const juce::String besideMark ("_temp");

std::filesystem::path pathOf (const juce::File& file)
{
    return file.getFullPathName().toStdString();
}

/** Renames from over to through the disk, and logs what went wrong. */
DurableRename::Outcome renameOnDisk (const juce::File& from, const juce::File& to)
{
    juce::String failure;
    const auto outcome = DurableRename::rename (from, to, failure);
    if (outcome == DurableRename::Outcome::failed)
        DebugLog ("FileReplacement",
                  "could not move " + from.getFullPathName() + " to " + to.getFullPathName() + ": " + failure);
    else if (outcome == DurableRename::Outcome::renamedFolderUnsynced)
        DebugLog ("FileReplacement",
                  "moved " + from.getFullPathName() + " to " + to.getFullPathName() + ", but " + failure);
    return outcome;
}

bool isInPlace (DurableRename::Outcome outcome)
{
    return outcome == DurableRename::Outcome::renamed || outcome == DurableRename::Outcome::renamedFolderUnsynced;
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
    // Anything but another file system is a failure a copy would only hide.
    const auto outcome = renameOnDisk (written, target);
    if (outcome != DurableRename::Outcome::otherFileSystem)
        return isInPlace (outcome);

    // The copy's size is asked of the file system: a write cut short when the
    // stream is closed never reaches the destination.
    return replaceWith (target, [&written] (const juce::File& beside)
                        { return written.copyFileTo (beside) && beside.getSize() == written.getSize(); });
}

bool FileReplacement::replaceWith (const juce::File& destination, const std::function<bool (const juce::File&)>& write)
{
    const auto target = destination.getLinkedTarget();
    if (! isReplaceable (target) || ! Pathfinder::createPathIfMissing (recordsFolder()))
        return false;

    // The record is written before the copy beside the destination exists and
    // goes after it has; the copy is on the disk before it takes the
    // destination's name, so a power cut leaves the old file or the whole
    // new one.
    const LockedFile record (recordsFolder().getNonexistentChildFile (juce::Uuid().toString(), recordSuffix, false));
    juce::TemporaryFile beside (target);
    if (! record.write (beside.getFile().getFullPathName() + "\n" + target.getFullPathName()))
    {
        record.remove();
        return false;
    }
    const bool replaced = write (beside.getFile()) && isInPlace (renameOnDisk (beside.getFile(), target));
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
        const LockedFile held (file);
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
